REM An IF condition of one relation keeps a copy of its chain's constant:
REM the chain record of the assignment to X% takes the place of that of the
REM condition (their texts lie a multiple of 512 bytes apart), and the IF
REM must still compare with 2.
N%=5:C%=0
FOR I%=1 TO 3
IF N%<2 THEN C%=C%+1
REM --------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
REM --------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
REM -------------------------------------------------------------------------
X%=N%+7
NEXT
PRINT C%
REM The two texts share a record place:
A%=PAGE:REPEAT A%+=1:UNTIL !A%=&323C254E
B%=A%:REPEAT B%+=1:UNTIL !B%=&372B254E
PRINT (B%-A%) MOD 512=0
