REM Notes with a sync count wait for a partner that never comes, so the
REM queues and the channel state can be read without a race.
B%=PAGE-6144:@%=5
PRINT "empty",ADVAL(-5),ADVAL(-6),ADVAL(-7),ADVAL(-8),ADVAL(-9),ADVAL(-1),ADVAL(0)
SOUND &0101,-10,50,7
PRINT "queued",ADVAL(-6),?653,?657
PRINT "entry",?708,?709,?710,?711
SOUND &3102,1,200,255:SOUND &102,2,201,254:SOUND &102,3,202,253:SOUND &2302,4,203,252
PRINT "full",ADVAL(-7),?654
FOR I%=728 TO 743:PRINT ;?I%;" ";:NEXT:PRINT
REM Flush: the queue holds only the new note.
SOUND &0112,-15,1,2
PRINT "flushed",ADVAL(-7),?658,?(728+?658),?(729+?658)
REM *FX 21,6 empties channel 2 alone; SOUND OFF all of them.
*FX 21,6
PRINT "fx 21",ADVAL(-6),ADVAL(-7),?662
SOUND OFF
PRINT "off",ADVAL(-6),?653,?657
SOUND ON
PRINT "on",ADVAL(-6)
SOUND &101,-15,1,1
*FX 15,0
PRINT "fx 15",ADVAL(-6)
REM The channel word: only bits 0-1, 4, 8-9 and 12 count.
SOUND &FFFF4101,-1,2,3
PRINT "word",ADVAL(-6),?(708+?657+3),ADVAL(-10)
SOUND OFF
REM ENVELOPE n AND 15 takes the low bytes of the other thirteen, then 0, 0.
?(B%+1536+16*3+15)=99
ENVELOPE 19,129,-1,2,-3,4,5,256+6,7,-8,9,-10,126,300
FOR I%=0 TO 15:PRINT ;?(B%+1536+16*3+I%);" ";:NEXT:PRINT
