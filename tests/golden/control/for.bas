10 REM FOR loops: bounds, steps, the kinds of control variable, nesting.
20 FOR I=1 TO 0:PRINT "once";:NEXT:PRINT " I=";I
30 FOR I=10 TO 1 STEP -1:NEXT:PRINT "I=";I
40 N=0:FOR I=1 TO 2 STEP 0.5:N=N+1:NEXT:PRINT "steps ";N;" I=";I
50 FOR I%=1 TO 3:PRINT I%;:NEXT I%:PRINT
60 DIM B% 3:FOR ?B%=250 TO 252:PRINT ?B%;" ";:NEXT:PRINT
70 FOR !B%=-2 TO 2 STEP 2:PRINT !B%;" ";:NEXT:PRINT
80 REM NEXT J inside the inner loop ends it and goes on with J's loop.
90 FOR J=1 TO 2:FOR I=1 TO 5:PRINT J;I;" ";:NEXT J:PRINT
100 FOR I=1 TO 2:FOR J=1 TO 2:PRINT I*10+J;" ";:NEXT J,I:PRINT
110 REM A loop left by GOTO stays open: NEXT applies to the innermost.
120 FOR I=1 TO 3:FOR J=1 TO 9:GOTO 130
130 NEXT:PRINT "I=";I;" J=";J
140 FOR I%=5 TO 1 STEP -2:PRINT I%;" ";:NEXT:PRINT "I%=";I%
150 FOR X=1.5 TO 3:PRINT X;" ";:NEXT:PRINT
160 S=0:FOR A=1 TO 100:S=S+A:NEXT:PRINT S
165 N%=0:FOR I%=1 TO 3 STEP 0.5:N%=N%+1:IF N%<5 NEXT
166 PRINT "integer I% loses the fraction: I%=";I%;" after ";N%
170 FOR I=1 TO 3
180   PRINT "line ";I
190 NEXT I
