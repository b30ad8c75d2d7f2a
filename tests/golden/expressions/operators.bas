REM Precedence, associativity and the operator codes; each DATA item is
REM evaluated by EVAL and printed with its value or the error it raises.
   ON ERROR PRINT "error ";ERR;": ";REPORT$:GOTO 10
10 READ e$:IF e$="end" END
   PRINT e$;" -> ";:PRINT ;EVAL(e$)
   GOTO 10
DATA 1+2*3, -2^2, 2^3^2, 2^-1, NOT 1=2, (1<2)=-1, 1<2=-1, 5>3>1
DATA 1<<2+1, 1<<32, -8>>1, -8>>>1, -8 >> > 1, 1<<<3, 7 DIV 2, -7 DIV 2, -7 MOD 2, 7 MOD -2
DATA 7.9 DIV 2, 3 AND 5 OR 8, 6 EOR 3, 1.5 AND 3, 1<2 AND 3<4, 2 < = 3, 2=>3, 1><1, 2=<1
DATA 2147483647+1, -2147483647-1, 65536*65536, 46341*46341, 7/2, 6/3, 1=1.0
DATA 10-2-3, 2*3/4, 100/10/5, 2^0.5, (-2)^3, 0^0, -(-5), +3, --3
DATA 1==2, 1 DIV 0, 0^-1, 1/0, (1, (-8)^(1/3)
DATA end
