REM Array elements read alone and as targets, the first time and when their
REM names and subscripts are remembered.
   DIM F%(3),G%(0),R(3),S$(3),M%(2,2),B% 7
   FOR I%=0 TO 3:F%(I%)=I%*I%:R(I%)=I%/2:S$(I%)=STRING$(I%,"x"):B%?I%=65+I%:NEXT
   G%(0)=B%
   FOR T%=1 TO 2
   FOR I%=0 TO 3
   IF F%(I%) THEN PRINT F%(I%); ELSE PRINT "zero";
   A=R(I%):A$=S$(I%):C%=F%(I%)+1
   PRINT " ";A;" ";A$;" ";C%
   NEXT
   PRINT G%(0)?1;" ";G%(0)!0 AND 255
   M%(1,2)=T%:X%=M%(1,2):PRINT X%
   NEXT
   ON ERROR PRINT REPORT$:GOTO 10
   I%=4:IF F%(I%) THEN PRINT "no"
10 ON ERROR PRINT REPORT$:GOTO 20
   I%=-1:X%=F%(I%)
20 END
