REM Multi-line IFs run many times: the bodies skipped when false, nested
REM ones and ELSE parts, and a missing ENDIF reported every time.
   FOR I%=1 TO 4
   IF I% MOD 2 THEN
     PRINT "odd ";I%;
     IF I%=3 THEN
       PRINT " three";
     ELSE
       PRINT " not three";
     ENDIF
     PRINT
   ELSE
     PRINT "even ";I%
   ENDIF
   IF FALSE THEN
     PRINT "never"
   ENDIF
   NEXT
   ON ERROR PRINT REPORT$;" at ";ERL:N%+=1:IF N%<2 GOTO 10 ELSE END
10 IF FALSE THEN
   PRINT "no end"
