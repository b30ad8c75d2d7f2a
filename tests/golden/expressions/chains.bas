REM Expressions of three operands and more, the first time and when their
REM operands are remembered: operators in falling order of precedence,
REM rising ones, relations and logic, negated operands, functions, brackets,
REM strings after Numbers, and errors part of the way along.
   A%=7:B%=3:C%=-2:X=1.5:Y=0.25:M%=&7FFFFFFF:S$="ab":DIM Q(2):Q(1)=0.5:Q(2)=4
   FOR I%=1 TO 2
   PRINT A%*B%+C%;" ";A%*B%-C%*A%+B%;" ";A%+B%*C%;" ";A%-B%-C%;" ";A% DIV B% MOD 2+1
   PRINT 2*X*Y+X;" ";X*X-Y*Y+X;" ";X+X*X^2-Y;" ";-A%*-B%-C%;" ";A%-B%^2*C%;" ";M%+A%-A%
   PRINT A%>B% OR C%>0;" ";A%<B% AND B%>C%;" ";A%+B%>C%*A% EOR X<Y;" ";X*X+Y*Y>4 OR A%>=200;" ";(A%=7)=TRUE
   PRINT A%+SQR(16)+ABS(C%)*2;" ";X+INT(X)+A%;" ";(A%+B%)*C%-1;" ";A%-(B%-C%)*2+X;" ";M%*2-M%
   PRINT S$+"c"+S$;" ";A%>B% AND S$="ab";" ";S$<"b" OR A%<0;" ";LEN(S$+S$)+A%*B%
   PRINT A%<<2+1;" ";(A%>>1)<<2;" ";-X*X+-Y;" ";B%*C% DIV -A%+M% AND &FF
   REM Terms of higher operators inside a chain: sums of products, powers,
   REM functions and array elements in them, terms under relations and logic.
   PRINT X*X-Y*Y+X;" ";A%-B%*C%+1;" ";A%+B%*C%^2-X;" ";X-Y*2/4+A% MOD 4;" ";A%+B%*SQR(16)*2-1
   PRINT A%>=200 OR X*X+Y*Y>4;" ";A%<B%+C%*2;" ";A% AND B%+C%;" ";X+Y*Q(1)-Q(2)*2;" ";A%-B%^2^2+1
   PRINT A%=B%*2+1 AND B%<C%+6 OR X>Y*Y*Y;" ";-A%+B%*-C%;" ";1+A%*(B%+C%)*2-X
   NEXT
   ON ERROR PRINT REPORT$:GOTO 10
   PRINT A%*B%+1/(B%-3)
10 ON ERROR PRINT REPORT$:GOTO 20
   PRINT A%+B%*S$
20 ON ERROR PRINT REPORT$:GOTO 30
   PRINT A%+B%+S$
30 ON ERROR PRINT REPORT$:GOTO 40
   PRINT X*1E38*1E38+A%
40 ON ERROR PRINT REPORT$:GOTO 50
   PRINT A%*B%+undefined
50 ON ERROR PRINT REPORT$:GOTO 55
   PRINT A%=7=TRUE
55 ON ERROR PRINT REPORT$:GOTO 56
   Z%=A%+B%<C%<A%:PRINT Z%
   REM The same errors read twice, the second time with the names known.
   K%=0
56 ON ERROR PRINT REPORT$:K%+=1:IF K%<2 THEN 56 ELSE GOTO 57
   Z%=B% AND A%+B%<C%<A%:PRINT Z%
57 ON ERROR PRINT REPORT$:K%+=1:IF K%<4 THEN 57 ELSE GOTO 58
   Z%=1+A%*B%+S$
58 ON ERROR PRINT REPORT$:K%+=1:IF K%<6 THEN 58 ELSE GOTO 60
   Z%=1+A%*B%/(B%-3)+1
60 END
