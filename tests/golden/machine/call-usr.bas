REM CALL and USR on hand-assembled code: registers in and out, the
REM parameter block, near and far returns, memory written by the code
DIM code% 255
P%=code%
READ n%
WHILE n%>=0 : ?P%=n% : P%+=1 : READ n% : ENDWHILE
REM 0: ADD EAX,EBX : ADD EAX,ECX : ADD EAX,EDX : RET
DATA &01,&D8,&01,&C8,&01,&D0,&C3
REM 7: PUSHFD : POP EAX : RET
DATA &9C,&58,&C3
REM 10: MOV EAX,ESI : RET
DATA &89,&F0,&C3
REM 13: MOVZX EAX,BYTE [EBP] : SHL EAX,8 : MOV AL,[EBP+6] : RET
DATA &0F,&B6,&45,&00,&C1,&E0,&08,&8A,&45,&06,&C3
REM 24: MOV EDI,[EBP+2] : MOV DWORD [EDI],12345 : MOV EDI,[EBP+7] : MOV BYTE [EDI],99 : RET
DATA &8B,&7D,&02,&C7,&07,&39,&30,&00,&00,&8B,&7D,&07,&C6,&07,&63,&C3
REM 40: INC EAX : RETF
DATA &40,&CB
REM 42: PUSH EBX : MOV EBX,EAX : MOV EAX,[EBX] : NOT EAX : MOV [EBX+4],EAX : POP EBX : RET
DATA &53,&89,&C3,&8B,&03,&F7,&D0,&89,&43,&04,&5B,&C3
DATA -1
A%=1 : B%=20 : C%=300 : D%=4000
PRINT "sum: ";USR(code%)
F%=&FFFF : PRINT "flags from &FFFF: &";~USR(code%+7)
F%=0 : PRINT "flags from 0: &";~USR(code%+7)
F%=&101 : PRINT "flags from &101: &";~USR(code%+7)
PRINT "ESI: ";USR(code%+10)
CALL code%+13, V%, W% : PRINT "USR sees the last block, count and second kind: &";~USR(code%+13)
CALL code%+24, V%, W%
PRINT "written by the code: ";V%;" ";W%
CALL code%+24, X%, $(code%+200)
PRINT "byte parameter: ";X%;" ";code%?200
A%=0
FOR I%=1 TO 10000 : A%=USR(code%+40) : NEXT
PRINT "after 10000 far returns: ";A%
!(code%+100)=&12345678 : A%=code%+100 : CALL code%+42
PRINT "read back: &";~!(code%+104);" &";~code%?104;" &";~code%?107
