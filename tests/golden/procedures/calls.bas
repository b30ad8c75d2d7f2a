10 REM Calls: parameters by value, restored after the call; arguments all
20 REM evaluated before any is assigned, the last assigned first.
30 X=1:S$="caller":N%=7
40 PROCshow(5,"given",N%+1)
50 PRINT X;" ";S$;" ";N%
60 PRINT FNfact(12);" ";FNfact(1)
70 X=10:PROCpair(X+1,X):PRINT X
80 PROCsame(1,2)
90 PRINT FNjoin$("ab","cd");" ";FNjoin$(FNjoin$("1","2"),"3")
100 REM PROCa and PROCa( are different names; a name then spaces then "("
110 REM is the name without the bracket.
120 PROCa:PROCa(2):PROCb (3)
130 IF X>5 THEN PROCa ELSE PROCa(0)
140 IF X<5 THEN PROCa ELSE PROCa(0)
150 REM ON ... PROC returns to the end of the ON statement.
160 FOR I%=1 TO 4:ON I% PROCa PROCa(I%) PROCb (I%) ELSE PRINT "none"
170 NEXT
180 ON 2 PROCa PROCa(9):PRINT "after ON"
190 PRINT FNtwo+FNtwo*2
200 REM A definition may follow its parameters on the same line.
210 PRINT FNsq(7)
220 DEF PROCnever:PRINT "DEF in the flow is skipped"
230 PRINT "end"
240 END
1000 DEF PROCshow(X,S$,N%)
1010 PRINT X;" ";S$;" ";N%
1020 X=2:S$="changed":N%=0
1030 ENDPROC
1040 DEF FNfact(N):IF N<=1 THEN =1 ELSE =N*FNfact(N-1)
1050 DEF PROCpair(A,X):PRINT A;" ";X:ENDPROC
1060 DEF PROCsame(A,A):PRINT A:ENDPROC
1070 DEF FNjoin$(A$,B$)=A$+B$
1080 DEF PROCa:PRINT "a":ENDPROC
1090 DEF PROCa(N):PRINT "a(";N;")":ENDPROC
1100 DEF PROCb (N):PRINT "b (";N;")":ENDPROC
1110 DEF FNtwo
1120 =2
1130 DEF FNsq(N)=N*N
