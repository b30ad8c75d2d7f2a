REM Numbered lines among unnumbered ones must ascend.
30 PRINT "thirty"
20 PRINT "twenty"
