10 REM Each line below fails; the handler reports it and goes on with the next.
20 ON ERROR PRINT ERL;" ";ERR;" ";REPORT$:GOTO (ERL+10)
30 SOUND 1,-15,100
40 SOUND 1 -15,100,20
50 SOUND "a",1,2,3
60 ENVELOPE 1,2,3,4,5,6,7,8,9,10,11,12,13
70 ENVELOPE 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
80 SOUND
90 PRINT "done"
