REM installed after shapes: its PROCwho wins
DEF PROCwho:PRINT "who: override":ENDPROC
