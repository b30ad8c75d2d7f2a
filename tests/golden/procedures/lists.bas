10 REM The definition lists in the heap: a 4-byte link, the whole name, a 0
20 REM byte, then the text address just after the name in its DEF line. The
30 REM first call records every definition, a later one winning. (The
35 REM bytes found there: CR 13, "X" 88, space 32, "=" 61, "A" 65.)
40 PROCb:PRINT FNc
50 PRINT "procedures":E%=!328:PROCwalk
60 PRINT "functions":E%=!324:PROCwalk
70 END
80 DEF PROCwalk
90 WHILE E%
100 N$="":I%=E%+4
110 WHILE ?I%:N$=N$+CHR$(?I%):I%=I%+1:ENDWHILE
120 PRINT N$;" ";?(I%!1)
130 E%=!E%
140 ENDWHILE
150 ENDPROC
160 DEF PROCa(X):ENDPROC
170 DEF PROCb:PRINT "first b":ENDPROC
180 DEF FNc=1
190 DEF PROCb :PRINT "second b":ENDPROC
200 DEF FNd$(A$)=A$
