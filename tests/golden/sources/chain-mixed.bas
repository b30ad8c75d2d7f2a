10 REM A source with numbers out of order among unnumbered lines is not
20 REM loaded.
30 PRINT "start":CHAIN "mixed.BAS"
