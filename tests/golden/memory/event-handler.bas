10 REM An ON TIME handler address written into the variable block is
20 REM checked when its event starts.
30 ON ERROR !388=0:PRINT ERR;" ";REPORT$:END
40 PRINT "before"
50 !388=12345:T%=TIME:REPEAT UNTIL TIME>T%+100
60 PRINT "no event"
