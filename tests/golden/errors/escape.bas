1 REM Escape, pressed once GET has taken the key before it, stops the loop.
2 REM The key is read and printed in one statement and the loop is on the
3 REM same line, so the report names line 10 however soon Escape comes.
10 PRINT "got ";GET:REPEAT:UNTIL FALSE
