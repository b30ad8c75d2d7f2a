REM Training run for the optimiser: string functions and concatenation.
T%=0:A$=""
FOR I%=1 TO 300000
A$=RIGHT$(A$+STR$(I%),40)
T%=T%+LEN(A$)+INSTR(A$,"9")+ASC(MID$(A$,3,1))
IF LEFT$(A$,1)="1" THEN T%=T%+1
NEXT
PRINT T%
