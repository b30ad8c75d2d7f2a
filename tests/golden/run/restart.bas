10 REM RUN starts afresh: variables go, static variables stay.
20 A%=A%+1:PRINT "run ";A%;" B=";
30 ON ERROR PRINT "none":GOTO 50
40 PRINT B
50 ON ERROR OFF
60 B=7
70 IF A%<3 RUN
80 PRINT "done"
