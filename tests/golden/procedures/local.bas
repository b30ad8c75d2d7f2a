10 REM LOCAL saves each value and clears the variable; ENDPROC and "="
20 REM restore them, strings by their saved characters.
30 A=1.5:B%=2:C$="three":D$=""
40 PROCl:PRINT A;" ";B%;" ";C$;" [";D$;"]"
50 PRINT FNs$;" ";C$
60 PRINT FNnest(3);" ";A
70 REM The same name twice, and a parameter made LOCAL again.
80 PROCtwice(4):PRINT A
90 REM A whole array: each element saved and cleared.
100 DIM v(2),w$(1):v()=7:w$(0)="p":w$(1)="q"
110 PROCarr:PRINT v(0);v(1);v(2);" ";w$(0);w$(1)
120 REM An indirection as LOCAL.
130 DIM m% 8:!m%=123:m%?4=9:$(m%+5)="xy"
140 PROCind(m%):PRINT !m%;" ";m%?4;" ";$(m%+5)
150 REM A trapped error leaves the values of the failed procedure.
160 ON ERROR PRINT REPORT$;" ";A;" ";C$:GOTO 180
170 PROCfail
180 ON ERROR OFF
190 PRINT "end"
200 END
1000 DEF PROCl
1010 LOCAL A,B%,C$,D$
1020 PRINT A;" ";B%;" [";C$;"]"
1030 A=9:B%=8:C$="a longer string than before":D$="new"
1040 ENDPROC
1050 DEF FNs$
1060 LOCAL C$
1070 C$="inside"
1080 =C$
1090 DEF FNnest(N)
1100 LOCAL A
1110 A=N
1120 IF N=0 THEN =0
1130 =A+FNnest(N-1)
1140 DEF PROCtwice(A)
1150 LOCAL A,A
1160 A=5
1170 ENDPROC
1180 DEF PROCarr
1190 LOCAL v(),w$()
1200 PRINT v(0);v(1);v(2);" [";w$(0);w$(1);"]"
1210 v(1)=5:w$(1)="changed"
1220 ENDPROC
1230 DEF PROCind(m%)
1240 LOCAL !m%,m%?4,$(m%+5)
1250 PRINT !m%;" ";m%?4;" [";$(m%+5);"]"
1260 !m%=-1:m%?4=1:$(m%+5)="zzz"
1270 ENDPROC
1280 DEF PROCfail
1290 LOCAL A,C$
1300 A=42:C$="local"
1310 ERROR 1,"failed"
