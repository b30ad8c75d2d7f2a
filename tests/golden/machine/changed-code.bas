REM A routine changed from BASIC runs as changed, however often it ran
DIM code% 300
REM MOV EAX,1 : RET
?code%=&B8 : code%!1=1 : code%?5=&C3
FOR I%=1 TO 1000 : R%=USR(code%) : NEXT
PRINT R%
code%?1=2 : PRINT USR(code%)
$(code%+1)="AB" : PRINT ~USR(code%)
code%!1=&1234 : PRINT ~USR(code%)
REM a jump over the rest, made a no-operation: JMP +1 : INC EAX : RET
code%?5=&EB : code%?6=&01 : code%?7=&40 : code%?8=&C3
FOR I%=1 TO 1000 : R%=USR(code%) : NEXT
PRINT ~R%
code%?6=0 : PRINT ~USR(code%)
REM code the code itself changes: MOV BYTE [code%+1],9 then the same routine
code%?20=&C6 : code%?21=&05 : code%!22=code%+1 : code%?26=9 : code%?27=&EB : code%?28=-29
PRINT ~USR(code%+20)
REM a change after writes to more pages than are listed one by one
DIM big% 200000
code%?5=&C3 : code%!1=76 : PRINT USR(code%)
FOR I%=0 TO 40 : big%?(I%*4096+8192)=I% : NEXT : code%!1=77 : PRINT USR(code%)
FOR I%=0 TO 40 : big%?(I%*4096+8193)=I% : NEXT : $(big%+100)=STRING$(200,"x") : code%!1=78 : PRINT USR(code%)
