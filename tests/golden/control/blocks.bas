REM Multi-line IF and CASE, nested, with their partner lines found by
REM the first and last bytes of lines.
FOR I=1 TO 3
IF I=1 THEN
  PRINT "one"
  IF I=2 THEN
    PRINT "never"
  ELSE
    PRINT "inner else"
  ENDIF
ELSE
  IF I=2 THEN
    PRINT "two"
  ELSE
    PRINT "three"
  ENDIF
ENDIF
NEXT
IF 0 THEN
  PRINT "never"
ENDIF
PRINT "after"
FOR I=0 TO 5
CASE I OF
  WHEN 1,2,3:PRINT I;" small"
  WHEN 4
    CASE I MOD 2 OF
      WHEN 0:PRINT I;" even"
      OTHERWISE PRINT I;" odd"
    ENDCASE
  WHEN 0:PRINT "skipped":PRINT "zero"
  OTHERWISE
    PRINT I;" large"
ENDCASE
NEXT
FOR K=1 TO 3
READ A$
CASE A$ OF
  WHEN "cat","dog":PRINT A$;" pet"
  WHEN "cow":PRINT A$;" farm"
ENDCASE
NEXT
DATA dog,cow,eel
CASE 7 OF
WHEN 1:PRINT "no"
ENDCASE:PRINT "nothing matched"
X=0
WHILE X<3
  X=X+1
  WHILE FALSE:PRINT "never":ENDWHILE
  REPEAT
    X=X+0.5
  UNTIL TRUE
ENDWHILE
PRINT X
WHILE FALSE
PRINT "never"
WHILE TRUE
ENDWHILE
PRINT "never"
ENDWHILE
PRINT "end"
