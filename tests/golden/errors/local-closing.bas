10 REM ON ERROR LOCAL frames are removed, and the handler before them put
20 REM back, by NEXT, RETURN and ENDWHILE; a trapped error keeps the frame,
30 REM so the FOR frame below it survives and the loop goes on.
40 ON ERROR PRINT "global ";REPORT$;" at ";ERL:GOTO (ERL+10)
50 FOR I=1 TO 3
60 ON ERROR LOCAL PRINT "local ";I;" ";REPORT$:NEXT I:GOTO 80
70 X=1/0
80 PRINT "loop done I=";I
90 X=SQR(-1)
100 GOSUB 300
110 X=LN(0)
120 W=0:WHILE W<1:W=W+1
130 ON ERROR LOCAL PRINT "in while ";REPORT$:ENDWHILE:GOTO 150
140 ERROR 99,"while body"
150 ERROR 98,"after while"
160 N=0:ON ERROR LOCAL N=N+1:IF N<3 THEN PRINT "again ";ERR;" at ";ERL:ERROR 60+N,"x" ELSE GOTO 180
170 ERROR 60,"first"
180 PRINT "N=";N;" ERR=";ERR;" ERL=";ERL
190 RESTORE ERROR
200 ERROR 97,"restored"
210 PRINT "end":END
300 ON ERROR LOCAL PRINT "in sub ";REPORT$:RETURN
310 ERROR 96,"sub"
