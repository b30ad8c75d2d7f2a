10 REM CASE: every WHEN value after the match is still evaluated, string
20 REM cases compare exactly, OTHERWISE ends the search wherever it stands,
30 REM and nested CASE blocks are matched by lines that end with OF.
40 FOR I=1 TO 3
50 CASE I OF
60 WHEN FNs(1),FNs(2):PRINT "hit ";I
70 OTHERWISE PRINT "none ";I
80 ENDCASE
90 NEXT
100 CASE 2.0 OF
110 WHEN 1:PRINT "never"
120 WHEN 4/2:PRINT "real two"
130 ENDCASE
140 FOR I=1 TO 4
150 READ W$
160 CASE W$ OF
170 WHEN "a","b":PRINT W$;" first"
180 WHEN "":PRINT "empty"
190 WHEN "A":PRINT "upper"
200 OTHERWISE PRINT W$;" other"
210 ENDCASE
220 NEXT
230 DATA b,"",A,ab
240 CASE 2 OF
250 OTHERWISE PRINT "otherwise first"
260 WHEN 2:PRINT "never"
270 ENDCASE
280 CASE 3 OF
290 WHEN 1
300   CASE 3 OF
310   WHEN 3:PRINT "inner never"
320   ENDCASE
330 WHEN 3
340   CASE 2 OF
350   WHEN 2:PRINT "inner two"
360   WHEN 3:PRINT "never"
370   ENDCASE
380   PRINT "after inner"
390 WHEN 3:PRINT "second match never"
400 ENDCASE:PRINT "after outer"
410 END
420 DEF FNs(X):PRINT ;"eval ";X;" ";:=X
