10 REM Every call shape twice over: the second call of a site finds what
20 REM the first one learnt about it. Arguments are plain variables,
30 REM expressions, reals for integers and integers for reals.
40 A%=3:B%=4:x=2.75:y=-1.5:n%=9
50 FOR I%=1 TO 2
60 PROCnone:PROCone(A%):PROCone(x):PROCone(A%*2+1):PROCone(n%)
70 PROCreal(A%):PROCreal(x):PROCreal(y*2)
80 PROCtwo(A%,B%):PROCtwo(B%,A%):PROCtwo(x,A%+1)
90 PROCfour(A%,B%,x,y):PROCfive(1,2,3,4,5)
100 PRINT FNsq(A%);" ";FNsq(x);" ";FNsum(A%,x);" ";FNsum(FNsq(2),FNsq(B%))
110 REM A parameter given its own name as the argument, and swapped names.
120 N%=I%*10:PROCown(N%):PRINT N%
130 P=1:Q=2:PROCswap(P,Q):PRINT P;" ";Q
140 NEXT
150 REM Errors raised on the second call of a site as on the first.
160 ON ERROR PRINT ERL;" ";REPORT$:K%=K%+1:GOTO 170
170 ON K% DIV 2+1 GOTO 180,190,200,210,220,230
180 PROCone(1,2)
190 PROCone("s")
200 PROCtwo(A%)
210 PROCone(2^40)
220 PRINT FNerr(0)
230 PRINT "end"
240 END
1000 DEF PROCnone:PRINT "none";:ENDPROC
1010 DEF PROCone(N%):PRINT " ";N%;:ENDPROC
1020 DEF PROCreal(R):PRINT " ";R;:ENDPROC
1030 DEF PROCtwo(A%,B):PRINT " ";A%;"/";B;:ENDPROC
1040 DEF PROCfour(a,b%,c%,d):PRINT " ";a+b%+c%+d;:ENDPROC
1050 DEF PROCfive(a,b,c,d,e):PRINT " ";a+b+c+d+e:ENDPROC
1060 DEF FNsq(N)=N*N
1070 DEF FNsum(A%,B%)=A%+B%
1080 DEF PROCown(N%):N%=N%+1:PRINT N%;" ";:ENDPROC
1090 DEF PROCswap(Q,P):PRINT P;" ";Q;" ";:ENDPROC
1100 DEF FNerr(D)
1110 =1/D
