10 REM A FOR loop whose body follows a colon goes straight back to the
11 REM statement after it: spaces and empty statements, nested loops,
12 REM TRACE and an error in the body behave as the text reads.
20 FOR I%=1 TO 2:PRINT I%;:NEXT:PRINT
30 FOR I%=1 TO 2 : : PRINT "a";:NEXT:PRINT
40 FOR I%=1 TO 3:FOR J%=1 TO 2:PRINT I%*J%;:NEXT J%,I%:PRINT
45 TRACE ON
50 FOR I%=1 TO 2:PRINT I%;:NEXT:TRACE OFF:PRINT
60 IF TRUE THEN FOR I%=1 TO 2:PRINT "t";:NEXT:PRINT ELSE PRINT "never"
70 ON ERROR PRINT "Error ";ERR;" at line ";ERL;" with I% ";I%:END
80 FOR I%=1 TO 3:A=1/(I%-2):NEXT
