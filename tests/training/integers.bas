REM Training run for the optimiser: integer loops, arithmetic and arrays.
DIM A%(999)
T%=0
FOR N%=1 TO 1000
FOR I%=0 TO 999:A%(I%)=(I%*7+N%) MOD 1013:NEXT
K%=0
WHILE K%<1000
IF A%(K%) AND 1 THEN T%=T%+A%(K%) DIV 3 ELSE T%=T%-1
K%=K%+1
ENDWHILE
REPEAT
K%-=7:T%=(T%*3+K%) MOD 100003
UNTIL K%<0
NEXT
PRINT T%
