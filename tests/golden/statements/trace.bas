10 TRACE ON
20 IF A% THEN PRINT "traced again, as 20 is below 30":GOTO 45 ELSE PRINT "traced"
TRACE OFF
30 TRACE 30
40 REM Only lines numbered up to 29 are traced now.
41 A%=1:GOTO 20
45 REM Nor is this one.
TRACE 0
50 PRINT "all traced"
60 TRACE 1
70 PRINT "none traced"
80 TRACE 100:PRINT "up to 99"
90 PRINT "ninety"
100 PRINT "hundred"
