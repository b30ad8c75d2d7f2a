REM Two remembered operands and one operator, read the first time through
REM the full reader and after that from remembered text positions.
   A%=2147483647:B%=1:C%=-3:D%=0:X=1.5:S$="ab":@%=10
   FOR I%=1 TO 2
   PRINT A%+B%;" ";A%-C%;" ";C%-A%;" ";C%*C%;" ";A%*A%
   PRINT A% DIV C%;" ";A% MOD C%;" ";C% MOD 2;" ";B%<C%;" ";B%>C%;" ";B%=B%;" ";B%<>C%;" ";B%<=B%;" ";B%>=C%
   PRINT X+B%;" ";X*X;" ";B%/C%;" ";C%^B%;" ";B%<<C%;" ";C%>>B%;" ";C%>>>B%;" ";A% AND C%;" ";A% OR C%;" ";A% EOR C%
   PRINT S$+S$;" ";S$="ab";" ";S$<"b";" ";S$>S$;" ";X<B%;" ";X>=X
   NEXT
   ON ERROR PRINT REPORT$:GOTO 10
   PRINT B% DIV D%
10 ON ERROR PRINT REPORT$:GOTO 20
   PRINT S$+B%
20 ON ERROR PRINT REPORT$:GOTO 30
   PRINT B%+S$
30 ON ERROR PRINT REPORT$:GOTO 40
   PRINT B%==B%
40 END
