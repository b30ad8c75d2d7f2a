REM shapes: a library kept as source, tokenised when installed
DEF PROCarea(W,H):PRINT "area ";W*H:ENDPROC
DEF PROCwho:PRINT "who: shapes":ENDPROC
DEF PROCshared:PRINT "shared: library":ENDPROC
DEF FNsquare(N)=N*N
