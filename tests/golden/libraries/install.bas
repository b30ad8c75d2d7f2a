10 REM Libraries are found as if part of the program: the program's own
20 REM definitions win, and of two libraries the later one. They stay
30 REM installed across RUN (A% survives it too).
40 IF A%=0 THEN INSTALL "shapes.BAS":INSTALL "  plain"
50 PRINT "run ";A%+1
60 PROCarea(3,4):PROCwho:PROCshared
70 PRINT FNsquare(5);" ";FNdouble(21)
80 INSTALL "override.BAS"
90 PROCwho
100 A%=A%+1:IF A%<2 THEN RUN
110 END
120 DEF PROCshared:PRINT "shared: program":ENDPROC
