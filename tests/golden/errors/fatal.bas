10 REM Error 0 is never trapped, whatever its message.
20 ON ERROR PRINT "trapped ";REPORT$:GOTO (ERL+10)
30 ERROR 17,"ordinary"
40 ERROR 256,"zero"
50 PRINT "never"
