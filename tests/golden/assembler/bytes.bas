REM Encodings read back with ?: each block is assembled at O% for the
REM address &600000, then its bytes are printed in hexadecimal.
DIM code% 300
PROCstart
[OPT 6
MOV EAX,EBX:MOV EAX EBX:MOV AX,BX:MOV AL,BL
]
PROCshow("registers")
PROCstart
[OPT 6
ADD EAX,1:ADD EBX,1:ADD EBX,-128:ADD EBX,128:ADD AX,1000
]
PROCshow("immediates")
PROCstart
[OPT 6
ADD BYTE [EBX],1:ADD DWORD PTR [EBX],1:MOV WORD [EBX],5
]
PROCshow("sizes")
PROCstart
[OPT 6
MOV EAX,[EBX]:MOV EAX,[EBP]:MOV EAX,[ESP]:MOV EAX,[EBX+300]
MOV EAX,[EBX+ECX*4+8]:MOV EAX,[EBP+ESI*8-200]
]
PROCshow("memory")
PROCstart
[OPT 6
MOV EAX,[ECX*2]:MOV EAX,[ECX*4]:MOV EAX,[&1234]:MOV EAX,8[EBX]
]
PROCshow("index")
PROCstart
[OPT 6
MOV EBX,5:PUSH EBX:INC EBX:INC BX:INC BL:XCHG EBX,EAX:PUSH 5:PUSH 1000:PUSH FS
]
PROCshow("short forms")
PROCstart
[OPT 6
JMP &600010:JE &600010
]
PROCshow("jumps")
PROCstart
[OPT 6
JE NEAR &600100:CALL FAR &8:&12345678
]
PROCshow("near and far")
PROCstart
[OPT 4
JE &600100
]
PROCshow("out of range, not reported")
PROCstart
[OPT 6
INT 3:INT &21:SHL EAX,1:SHL EAX,4:SHL EAX,CL
]
PROCshow("shifts")
PROCstart
[OPT 6
IMUL EAX,EBX,5:IMUL EAX,5:SHLD EAX,EBX,4:SHLD EAX,EBX,CL
]
PROCshow("three operands")
PROCstart
[OPT 6
MOV ES:[EBX],EAX:MOV AL,[BX+SI]:MOV AX,[BX+SI+4]:JCXZ &600000:LOOPW &600000
]
PROCshow("prefixes")
PROCstart
[OPT 6
DB 65:DB "AB":DB -1:DW &1234:DD &12345678
]
PROCshow("data")
PROCstart
[OPT 6
RET:RET 8:ENTER 16,0:MOVZX EAX,BYTE [EBX]:CBW:CWDE:AAD
]
PROCshow("others")
PROCstart
[OPT 6
REP MOVSB:LOCK INC DWORD [EBX]:REPNE SCASB:IN AX,DX:IN EAX,DX
]
PROCshow("repeats")
PROCstart
[OPT 6
.here JMP here:.there JMPS there
]
PROCshow("labels")
PRINT ~here, ~there
REM The bytes land in the DIM'd block itself without offset assembly
P%=code%
[OPT 2
NOP:RET
]
PRINT ~?code%, ~?(code%+1), P%-code%
END

DEF PROCstart
O%=code%
P%=&600000
ENDPROC

DEF PROCshow(what$)
LOCAL I%
PRINT what$;":";
FOR I%=code% TO O%-1
  PRINT " ";RIGHT$("0"+STR$~?I%,2);
NEXT
PRINT
ENDPROC
