REM Real expressions read many times, so that their operations are kept
REM as a list: variables, constants, elements of one and two subscripts,
REM unary minus, brackets, functions, relations and logic; each compared
REM with EVAL of the same text on every pass, while the variables change,
REM one of them to an integer held in a real variable, which integer
REM constants beside it must meet as integers.
DIM R(4),M(3,3),Q%(5)
R(2)=1.5:M(1,2)=-3.25:M(3,1)=7:Q%(3)=11
X=0.3:Y=-0.2:C=-0.5:N%=0
FOR pass%=1 TO 3
  A=X*X-Y*Y+C : B=EVAL("X*X-Y*Y+C") : PROCcheck(1)
  A=2*X*Y+C : B=EVAL("2*X*Y+C") : PROCcheck(2)
  A=N%>=200 OR X*X+Y*Y>4 : B=EVAL("N%>=200 OR X*X+Y*Y>4") : PROCcheck(3)
  A=-X/3+R(2)*M(1,2) : B=EVAL("-X/3+R(2)*M(1,2)") : PROCcheck(4)
  A=SQR(ABS(X))+SIN(Y)-EXP(-N%/10)+LN(2) : B=EVAL("SQR(ABS(X))+SIN(Y)-EXP(-N%/10)+LN(2)") : PROCcheck(5)
  A=(X+1)*(Y-1)/(C+2) : B=EVAL("(X+1)*(Y-1)/(C+2)") : PROCcheck(6)
  A=M(N%,N%+1)+Q%(N%+2)*2 : B=EVAL("M(N%,N%+1)+Q%(N%+2)*2") : PROCcheck(7)
  A=INT(X*10) MOD 3 + 7 DIV 2 AND 6 EOR 1 : B=EVAL("INT(X*10) MOD 3 + 7 DIV 2 AND 6 EOR 1") : PROCcheck(8)
  A=(X<Y) = (C<0) : B=EVAL("(X<Y) = (C<0)") : PROCcheck(9)
  A=N%*2147483647+1 : B=EVAL("N%*2147483647+1") : PROCcheck(10)
  A=1-Y+2*Y-3*C+4/X : B=EVAL("1-Y+2*Y-3*C+4/X") : PROCcheck(11)
  A=(Y*2>5)+(X-1<2)+Y/4-(1+Y) : B=EVAL("(Y*2>5)+(X-1<2)+Y/4-(1+Y)") : PROCcheck(12)
  W=Y : IF W<>Y OR W<>EVAL("Y") THEN PRINT "lone variable ";W;" <> ";Y
  IF X*X+Y*Y<0.5 THEN PRINT "inside" ELSE PRINT "outside"
  X=X*4:Y=3:C=C-1:N%=N%+1
NEXT
REM Errors raised inside a kept list are those of the evaluator; an
REM element out of range leaves the expression to the evaluator.
ON ERROR PRINT "error ";ERR;" ";REPORT$:GOTO 30
D=1
20 FOR I%=1 TO 3:A=10/D+X:PRINT A:D=D-1:NEXT
30 ON ERROR PRINT "error ";ERR;" ";REPORT$:GOTO 40
I%=1
35 REPEAT:A=R(I%)*2+1:PRINT A:I%=I%+2:UNTIL FALSE
40 ON ERROR PRINT "error ";ERR;" ";REPORT$:GOTO 50
I%=1
45 REPEAT:A=M(I%,1)+M(1,I%):PRINT A:I%=I%+1:UNTIL FALSE
50 ON ERROR PRINT "error ";ERR;" ";REPORT$:GOTO 60
X=4
55 REPEAT:A=SQR(X)+1:PRINT A:X=X-3:UNTIL FALSE
60 ON ERROR PRINT "error ";ERR;" ";REPORT$;" ";count%:GOTO 65
REM An integer variable given a real formula: truncated, until too big.
X=0.75
FOR I%=1 TO 40:count%=X*X+0.5:X=X*2:NEXT
65 ON ERROR OFF
REM CLEAR makes the variables afresh, in another order.
K%=0
70 CLEAR
IF K% MOD 2 THEN p=1.5:q=2.25 ELSE q=2.25:p=1.5
r=p*q-p : PRINT r;
K%+=1 : IF K%<4 THEN 70
PRINT
END

DEF PROCcheck(n%)
IF A<>B PRINT "case ";n%;" pass ";pass%;": ";A;" <> ";B ELSE PRINT n%;": ";A
ENDPROC
