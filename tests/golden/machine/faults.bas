REM Faults in machine code are BASIC errors naming the fault and its address
DIM code% 40
top%=HIMEM+4
ON ERROR PRINT ERR;" ";FNnamed(REPORT$) : GOTO 20
10 READ name$ : IF name$="" PRINT "still running" : END
FOR I%=0 TO 15 : READ code%?I% : NEXT
PRINT name$;": ";
IF name$="committed top" code%!1=top%
R%=USR(code%)
PRINT "returned ";R%
20 GOTO 10
REM MOV EAX,[0] : RET
DATA address 0, &A1,0,0,0,0,&C3,0,0,0,0,0,0,0,0,0,0
REM MOV EAX,top% : MOV AL,[EAX-1] : MOV AL,[EAX] : RET
DATA committed top, &B8,0,0,0,0,&8A,&40,&FF,&8A,&00,&C3,0,0,0,0,0
REM MOV DWORD [&7FFFFFF0],1
DATA wild write, &C7,&05,&F0,&FF,&FF,&7F,1,0,0,0,&C3,0,0,0,0,0
REM UD2
DATA illegal instruction, &0F,&0B,0,0,0,0,0,0,0,0,0,0,0,0,0,0
REM XOR ECX,ECX : DIV ECX
DATA division, &31,&C9,&F7,&F1,&C3,0,0,0,0,0,0,0,0,0,0,0
REM HLT
DATA privileged HLT, &F4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
REM CLI
DATA privileged CLI, &FA,&C3,0,0,0,0,0,0,0,0,0,0,0,0,0,0
REM MOV EAX,CR0
DATA privileged MOV CR0, &0F,&20,&C0,&C3,0,0,0,0,0,0,0,0,0,0,0,0
REM IN AL,&60
DATA port input, &E4,&60,&C3,0,0,0,0,0,0,0,0,0,0,0,0,0
REM INT 3
DATA breakpoint, &CC,&C3,0,0,0,0,0,0,0,0,0,0,0,0,0,0
REM PUSH 0 : RET
DATA return to 0, &6A,&00,&C3,0,0,0,0,0,0,0,0,0,0,0,0,0
REM MOV ESP,0 : PUSH EAX
DATA stack outside memory, &BC,0,0,0,0,&50,&C3,0,0,0,0,0,0,0,0,0
REM MOV EAX,42 : RET
DATA after them all, &B8,42,0,0,0,&C3,0,0,0,0,0,0,0,0,0,0
DATA ""
DEF FNnamed(r$)
r$=FNreplace(r$,FNhex(code%),"code")
r$=FNreplace(r$,FNhex(code%+2),"code+2")
r$=FNreplace(r$,FNhex(code%+5),"code+5")
r$=FNreplace(r$,FNhex(code%+8),"code+8")
r$=FNreplace(r$,FNhex(top%),"top")
=r$
DEF FNhex(a%)=RIGHT$("0000000"+STR$~a%,8)
DEF FNreplace(r$,a$,b$)
LOCAL i%
i%=INSTR(r$,a$)
IF i% r$=LEFT$(r$,i%-1)+b$+MID$(r$,i%+LEN(a$))
=r$
