REM Training run for the optimiser: multi-line IF, CASE and nested loops.
DIM F%(4095)
C%=0
FOR N%=1 TO 150
FOR I%=0 TO 4095:F%(I%)=1:NEXT
FOR I%=0 TO 4095
IF F%(I%) THEN
P%=I%+I%+3
K%=I%+P%
WHILE K%<=4095
F%(K%)=0
K%=K%+P%
ENDWHILE
C%=C%+1
ELSE
CASE I% MOD 4 OF
WHEN 0:C%+=0
WHEN 1,2:C%-=0
OTHERWISE
ENDCASE
ENDIF
NEXT
NEXT
PRINT C%
