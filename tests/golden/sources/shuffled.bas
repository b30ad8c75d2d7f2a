50 DATA 3
20 GOTO 40
10 REM Lines that all have numbers run sorted by number, and DATA is read
11 REM in that order. Blank lines, here and at the end, are dropped.
60 PRINT "SIXTY":END
30 DATA 1

40 FOR I%=1 TO 3:READ N%:PRINT N%;:NEXT:PRINT:GOTO 60
35 DATA 2

   
