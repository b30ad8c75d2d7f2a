REM Integer assignments and conditions read many times, so that their
REM operands and operators are remembered: static and heap integers,
REM constants in each form, brackets at the start, relations and logic,
REM shapes that are no such chain, real targets, results that overflow or
REM divide by zero on a later pass, CLEAR moving the heap integers, and a
REM program changing a constant of its own expression.
   S%=0:n%=5:big%=&7FFFFFFF
   FOR I%=1 TO 4
   S%=(S%*31+I%) MOD 1000003
   A%=I%*3+n%-1 : B%= I% DIV 2 AND 1 : C%=((I%+1)*n%+2) MOD 7
   D%=I%+&10+%11 EOR 6 : E%=I%>2 : F%=I%*n%<=10 OR I%=4 : G%=n%- I% -I%
   H%=n%+I%*2 : J%=n%*I%^2 : K%=(n%+I%)/2 : L%=n%<<I%+1 : x%=I%-n%*2
   y=I%*n%+1
   PRINT S%;" ";A%;" ";B%;" ";C%;" ";D%;" ";E%;" ";F%;" ";G%
   PRINT H%;" ";J%;" ";K%;" ";L%;" ";x%;" ";y
   NEXT
   REM The same assignments through other targets, and conditions.
   Q%=0:R%=1
   WHILE Q%<=3
   R%=R%*2+Q% : Q%=Q%+1
   ENDWHILE
   PRINT Q%;" ";R%
   REPEAT R%=R% DIV 3 : UNTIL R%<2
   PRINT R%
   FOR I%=1 TO 3 : IF I%*2+1>4 THEN PRINT "big ";I% ELSE PRINT "small ";I%
   NEXT
   REM A product that overflows on a later pass goes on in real arithmetic
   REM to a real target, and is too big for an integer one.
   ON ERROR PRINT REPORT$;" at ";ERL : GOTO 5
   P%=1 : z=1
4  FOR I%=1 TO 4 : z=P%*65536+1 : P%=P%*256 : PRINT z;" ";P% : NEXT
5  ON ERROR PRINT REPORT$;" at ";ERL : GOTO 10
9  T%=46340 : FOR I%=1 TO 3 : U%=T%*T%+T% : PRINT U% : T%=T%+1 : NEXT
10 ON ERROR PRINT REPORT$;" at ";ERL : GOTO 20
19 V%=2 : FOR I%=1 TO 3 : W%=100 DIV V%+1 : PRINT W% : V%=V%-1 : NEXT
20 ON ERROR PRINT REPORT$;" at ";ERL : GOTO 30
29 V%=2 : FOR I%=1 TO 3 : W%=big%+V%-1 : PRINT W% : V%=V%-1 : NEXT
30 ON ERROR OFF
   REM Heap integers made in another order after each CLEAR.
   K%=0
40 CLEAR
   IF K% MOD 2 THEN one%=1:two%=20 ELSE two%=20:one%=1
   sum%=one%*3+two% : PRINT sum%;
   K%+=1 : IF K%<4 THEN 40
   PRINT
   REM The constant in an assignment rewritten by the program.
   A%=PAGE
   REPEAT A%+=1 : UNTIL ?A%=ASC"+" AND A%?1=ASC"4" AND A%?2=ASC"2"
   FOR J%=1 TO 3
   FOR I%=1 TO 2 : T%=I%*10+42 : PRINT T%; : NEXT
   PRINT
   A%?1=A%?1+1
   NEXT
