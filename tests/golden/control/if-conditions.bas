REM Conditions read many times: each relation (spaces inside and reversed
REM spellings too), a variable alone, heap and static integers, constants,
REM array elements, the ways a false condition goes on, CLEAR moving the
REM variables and a program changing the constant in its own condition.
   FOR I%=-2 TO 3
   lim%=1 : R$=""
   IF I%<1 THEN R$+="a"
   IF I%< 1 THEN R$+="b"
   IF I% <= lim% THEN R$+="c"
   IF I%< =1 THEN R$+="d"
   IF I%=<1 THEN R$+="e"
   IF I%=lim% THEN R$+="f"
   IF I%<>1 THEN R$+="g"
   IF I%><1 THEN R$+="h"
   IF I%> 1 THEN R$+="i"
   IF I%>=1 THEN R$+="j"
   IF I%=>lim% THEN R$+="k"
   IF I%> = -1 THEN R$+="l"
   IF I%<&2 THEN R$+="m"
   IF I% THEN R$+="n"
   IF lim%>I% THEN R$+="o"
   IF I%=-2 THEN R$+="p" ELSE R$+="q"
   IF I%>2 THEN R$+="r" ELSE IF I%>1 THEN R$+="s" ELSE R$+="t"
   IF I%<0 THEN
     R$+="u"
   ELSE
     R$+="v"
   ENDIF
   IF I%<2 THEN R$+="w":IF I%<0 THEN R$+="x"
   IF I%<1 THEN 20 ELSE 30
20 R$+="y"
30 IF I%>0 THEN 40
   R$+="z"
40 PRINT I%;" ";R$
   NEXT
   REM Array elements: integer and real arrays, real values, two
   REM dimensions, and at the end a subscript out of range.
   DIM F%(5),R(5),G%(2,2)
   F%(2)=7:F%(4)=-1:R(1)=1.5:R(3)=3:G%(1,1)=4
   FOR I%=0 TO 5
   R$=""
   IF F%(I%) THEN R$+="a"
   IF F%(I%)>5 THEN R$+="b" ELSE R$+="c"
   IF F%( I% )<lim% THEN R$+="d"
   IF R(I%) THEN R$+="e"
   IF R(I%)>=3 THEN R$+="f"
   IF R(I%)<2 THEN R$+="g"
   IF I%<3 THEN IF G%(I%,I%) THEN R$+="h"
   IF LEN(R$)>3 THEN R$+="i"
   PRINT I%;" ";R$
   NEXT
   REM Heap variables made in another order after each CLEAR.
   K%=0
50 CLEAR
   IF K% MOD 2 THEN one%=1:two%=2 ELSE two%=2:one%=1
   IF one%<two% THEN PRINT "less ";K% ELSE PRINT "not less ";K%
   IF two%<one% THEN PRINT "wrong ";K%
   K%+=1 : IF K%<4 THEN 50
   REM The constant in a condition rewritten by the program.
   A%=PAGE
   REPEAT A%+=1 : UNTIL ?A%=60 AND A%?1=ASC"5" AND A%?-1=ASC"%"
   FOR J%=1 TO 3
   FOR I%=1 TO 9
   IF I%<5 THEN PRINT I%;
   NEXT
   PRINT
   A%?1=A%?1+2
   NEXT
   DIM F%(5):F%(4)=1
   ON ERROR PRINT REPORT$:END
   FOR I%=3 TO 9
   IF F%(I%) THEN PRINT "set ";I%
   NEXT
