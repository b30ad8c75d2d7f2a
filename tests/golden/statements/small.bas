REM The small statements and the shape of statements and lines.
PRINT "a"::: :PRINT "b"
DEF PROCnever:PRINT "DEF lines are passed over"
TINT 5:WAIT:PRINT "tint and wait"
OFF:ON:PRINT "cursor off and on"
LET A=1:B=2:LET C = A+B:PRINT C
A%=7:PRINT A%;
REM PRINT "not this"
PRINT " after REM"
IF TRUE THEN PRINT "then part" ELSE PRINT "else part":PRINT "more else"
PRINT "last line, no END"
