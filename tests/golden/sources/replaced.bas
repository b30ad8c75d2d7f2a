10 REM A line replaces an earlier one with its number; a bare number
20 REM deletes the earlier line, and one repeating none is an empty line.
30 PRINT "old thirty"
40 PRINT "deleted"
50
60 GOTO 40
30 PRINT "new thirty":GOTO 50
40
