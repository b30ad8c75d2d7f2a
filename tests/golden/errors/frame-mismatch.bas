10 REM A closing statement looks only at the frame on top of the stack:
20 REM another kind of frame there is an error, even with its own frame
30 REM further down.
40 ON ERROR PRINT REPORT$;" at ";ERL:GOTO (L%+10)
50 L%=50:GOSUB 200
60 L%=60:REPEAT:FOR I=1 TO 2:UNTIL TRUE
70 L%=70:FOR J=1 TO 2:REPEAT:NEXT J
80 L%=80:FOR K=1 TO 2:WHILE TRUE:NEXT
90 L%=90:REPEAT:WHILE TRUE:UNTIL 1
100 L%=100:WHILE 1:REPEAT:ENDWHILE
110 ON ERROR PRINT "STOP is no error":END
120 TRACE ON
130 PRINT "abc";
140 STOP
200 FOR I=1 TO 3:RETURN
