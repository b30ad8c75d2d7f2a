REM Expressions that start with a bracket, read the first time and once
REM their names and constants are remembered.
   A%=7:B%=3:C=1.5:S$="ab"
   FOR I%=1 TO 2
   PRINT (A%)
   PRINT (A%*B%+1) MOD 5;" ";(A%) DIV B%;" ";(A%)<B%;" ";(B%)<=A%;" ";(A%)-1
   PRINT (A%)+B%*2;" ";(A%+1)*(B%-1);" ";(2)^3^2;" ";(A%)=(A%)
   PRINT (C)*2;" ";(A%)/B%;" ";(A%)^C;" ";(A%) AND 3 OR 8;" ";(2147483647)+A%
   PRINT (S$)+S$;" ";(S$+"c")="abc";" ";(S$)<"b"
   NEXT
   ON ERROR PRINT REPORT$:GOTO 10
   PRINT (A%) MOD 0
10 ON ERROR PRINT REPORT$:GOTO 20
   PRINT (A%
20 ON ERROR PRINT REPORT$:GOTO 30
   X%=(1)<2<3
30 ON ERROR PRINT REPORT$:GOTO 40
   PRINT (A%)==1
40 ON ERROR PRINT REPORT$:GOTO 50
   PRINT (A%)+S$
50 END
