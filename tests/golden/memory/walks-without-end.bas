10 REM With PAGE over bytes that hold no end marker up to the end of the
11 REM memory, every walk from PAGE stops there with its own error, and
12 REM RUN finds no program. The handler puts PAGE back, fills the bytes
13 REM again (GOSUB wrote a frame) and goes on with the next case.
20 P%=PAGE:N%=0
30 ON ERROR PAGE=P%:PRINT N%;" ";REPORT$:N%=N%+1:GOTO 40
40 X%=HIMEM-12000:I%=X%
50 !I%=&01010101:I%+=4:IF I%<=HIMEM THEN 50
60 GOTO (100+10*N%)
100 PAGE=X%:GOTO 65535
110 PAGE=X%:GOSUB 30
120 PAGE=X%:ON 1 GOTO 10
130 PAGE=X%:RESTORE 30
140 PAGE=X%:RESTORE:READ A
150 PAGE=X%:PROCnone
160 PAGE=X%:PRINT EVAL("FNnone")
170 PAGE=X%:RUN
