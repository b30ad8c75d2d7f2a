REM At the end of standard input a read with a time limit runs out, and
REM a read without one acts as the Escape key.
A=GET:PRINT A
T%=TIME:K%=INKEY(50):D%=TIME-T%
PRINT K%;" ";D%>=40 AND D%<100
A=GET:PRINT "not reached"
