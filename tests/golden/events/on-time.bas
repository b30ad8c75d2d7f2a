REM ON TIME runs its handler from the 250 ms timer until it is turned off
N%=0
ON TIME N%=N%+1:RETURN
T%=TIME
REPEAT UNTIL N%>=3 OR TIME-T%>500
ON TIME OFF
IF N%>=3 PRINT "three ticks" ELSE PRINT "no ticks"
PRINT "@msg% = ";@msg%;", @wparam% = ";@wparam%
REM The interrupted statement carries on after RETURN
K%=0:FOR I%=1 TO 3:K%=K%+I%:NEXT:PRINT "sum ";K%
