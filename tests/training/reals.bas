REM Training run for the optimiser: real arithmetic and the math functions.
S=0
FOR K%=1 TO 150000
S=S+SQR(K%)+SIN(K%)+LN(K%)+EXP(-K%/100000)+COS(K%/7)+ATN(K%)
NEXT
PRINT S
M%=0
FOR Y%=0 TO 29
CI=Y%/15-1
FOR X%=0 TO 59
CR=X%/20-2:ZR=0:ZI=0:N%=0
REPEAT
T=ZR*ZR-ZI*ZI+CR:ZI=2*ZR*ZI+CI:ZR=T:N%=N%+1
UNTIL N%=100 OR ZR*ZR+ZI*ZI>4
M%=M%+N%
NEXT
NEXT
PRINT M%
DIM A(20,20),B(20,20)
FOR I%=0 TO 20:FOR J%=0 TO 20:A(I%,J%)=(I%+J%)/7:NEXT:NEXT
FOR R%=1 TO 20
FOR I%=0 TO 20:FOR J%=0 TO 20
S=0:FOR K%=0 TO 20:S=S+A(I%,K%)*A(K%,J%):NEXT:B(I%,J%)=S
NEXT:NEXT
NEXT
PRINT B(20,20)
REM Lone operations on reals, as most programs write them.
A=1.5:B=2.25:C=0
FOR K%=1 TO 100000
C=A+B:C=A-B:C=A*B:C=A/B:IF A>B THEN C=A
A=A+0.001:B=B*1.00001
NEXT
PRINT C
