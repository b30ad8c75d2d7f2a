10 REM Endless recursion ends with "No room", which ON ERROR does not catch.
20 ON ERROR PRINT "trapped":END
30 GOSUB 40
40 GOSUB 30
