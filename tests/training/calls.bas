REM Training run for the optimiser: functions, procedures and LOCAL.
S%=0
FOR I%=1 TO 2000000
PROCstep(I%)
NEXT
PRINT S%, FNfib(27), FNsum(1.5, 2)
END
DEF PROCstep(N%)
LOCAL T%
T%=N% MOD 5:S%=S%+T%
ENDPROC
DEF FNfib(N%)
IF N%<2 THEN =N%
=FNfib(N%-1)+FNfib(N%-2)
DEF FNsum(A, B)
LOCAL C
C=A*B+A/B
=C
