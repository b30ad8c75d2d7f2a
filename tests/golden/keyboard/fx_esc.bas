REM *FX 15 and *FX 21,0 empty the keyboard queue; *FX 21,1 does not.
REM *ESC OFF makes Escape an ordinary key 27 (headless, the end of the input
REM counts as Escape).
T%=TIME: REPEAT UNTIL TIME-T%>20
*FX 21,1
PRINT GET
*FX 15,1
PRINT INKEY(0)
*ESC OFF
PRINT GET
*ESC ON
PRINT "still running"
