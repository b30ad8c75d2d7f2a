100 REM a library with line numbers
110 DEF PROCfail(N)
120 IF N THEN ERROR 100,"custom"
130 PRINT 1/0
140 ENDPROC
