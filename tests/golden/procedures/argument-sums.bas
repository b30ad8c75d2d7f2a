10 REM Arguments that are a variable plus or minus a constant, each site
20 REM called several times: integers, reals, overflows into reals, and a
30 REM constant the program changes in its own text.
40 x=2:y=2.5:A%=&7FFFFFFF:B%=-&7FFFFFFF:n%=5
50 FOR I%=1 TO 3
60 PRINT FNi(I%-1);" ";FNi(I%+1);" ";FNi(I% - 2);" ";FNi(I%+-1);" ";FNi(I%- -1);" ";FNi(n%-&10)
70 PRINT FNr(x-1);" ";FNr(y-1);" ";FNr(I%+0.5);" ";FNr(A%+1);" ";FNr(B%-2);" ";FNr(A%-&80000000)
80 PRINT FNtwo(I%-1,n%+2);" ";FNtwo(A%+I%,B%-I%);" ";FNtwo(I%,n%)
90 PRINT FNrec(I%+2)
100 NEXT
110 REM The constant of an argument rewritten by the program.
120 C%=PAGE:WHILE !C%<>&2D254B28:C%=C%+1:ENDWHILE
130 FOR J%=1 TO 3:FOR K%=1 TO 2:PRINT FNi(K%-7);" ";:NEXT:C%?4=C%?4+1:NEXT:PRINT
135 REM An error deep in a recursion trapped by a call part of the way up,
136 REM which sees its own parameter again.
137 N%=42:PRINT FNtrap(5);" ";N%
140 REM An error in the body, trapped and the site called again.
150 ON ERROR PRINT ERL;" ";REPORT$:E%=E%+1:IF E%<3 THEN 160 ELSE END
160 FOR L%=2 TO 0 STEP -1:PRINT FNd(L%-1):NEXT
170 END
1000 DEF FNi(N%)=N%
1010 DEF FNr(R)=R
1020 DEF FNtwo(P%,Q)=P%+Q
1030 DEF FNrec(N%)
1040 IF N%<1 THEN =0
1050 =N%+FNrec(N%-1)
1060 DEF FNd(D%)=1/D%
1070 DEF FNtrap(N%)
1080 IF N%=3 THEN ON ERROR LOCAL PRINT "trapped at ";N%:=100
1090 IF N%<1 THEN =1/N%
1100 =FNtrap(N%-1)+N%
