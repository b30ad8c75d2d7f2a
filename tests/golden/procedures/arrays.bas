10 REM Whole arrays are passed by reference: both names refer to the same
20 REM array during the call; the parameter's own array comes back after.
30 DIM a(3),s$(1),b%(1,2),p(0)
40 PROCfill(a(),10):PRINT a(0);a(1);a(2);a(3)
50 PRINT FNsum(a())
60 s$(0)="x":PROCstr(s$()):PRINT s$(0);" ";s$(1)
70 PROCgrid(b%()):PRINT b%(1,2);" ";FNsum2(b%())
80 p(0)=-1:PROCfill(p(),1):PRINT p(0)
90 REM A parameter name not used before refers to the caller's array.
100 PROCnew(a()):PRINT a(3)
110 ON ERROR PRINT REPORT$;" (";ERR;")":GOTO R%
120 R%=130:PROCfill(a,1)
130 R%=140:PROCfill(nosuch(),1)
140 R%=150:PROCfill(b%(),1)
150 R%=160:PROCfill(a(1),1)
160 R%=170:PROCstr(a())
170 PRINT "end"
180 END
1000 DEF PROCfill(q(),n)
1010 LOCAL i
1020 FOR i=0 TO DIM(q(),1):q(i)=n*i:NEXT
1030 ENDPROC
1040 DEF FNsum(q())
1050 LOCAL i,t
1060 FOR i=0 TO DIM(q(),1):t=t+q(i):NEXT
1070 =t
1080 DEF PROCstr(t$())
1090 t$(0)=t$(0)+"y":t$(1)="new"
1100 ENDPROC
1110 DEF PROCgrid(g%())
1120 g%(1,2)=12:g%(0,0)=1
1130 ENDPROC
1140 DEF FNsum2(g%())=SUM(g%())
1150 DEF PROCnew(z())
1160 z(3)=99
1170 ENDPROC
