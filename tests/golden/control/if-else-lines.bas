10 REM Multi-line IF with statements after ELSE and ENDIF on their lines,
20 REM single-line IF chains, and ELSE, ENDIF and ENDCASE met as statements.
30 FOR I=1 TO 2
40 IF I=1 THEN
50   PRINT "one"
60 ELSE PRINT "else part ";I
70 ENDIF:PRINT "after ";I
80 NEXT
90 IF 0 THEN IF 1 THEN PRINT "a" ELSE PRINT "first ELSE taken"
100 IF 1 THEN IF 0 THEN PRINT "a" ELSE PRINT "inner ELSE taken"
110 PRINT "x":ELSE:PRINT "never"
120 ENDIF:ENDCASE:PRINT "ENDIF and ENDCASE do nothing"
130 X=2:IF X=1 THEN PRINT "never" ELSE IF X=2 THEN PRINT "two" ELSE PRINT "never"
140 IF 0 PRINT "never":PRINT "never"
150 PRINT "end"
160 IF 1 THEN
170   PRINT "true branch"
180 ELSE
190   PRINT "never"
