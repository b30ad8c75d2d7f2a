REM Assembled code runs on the emulated processor: a loop calling oswrch
REM by name, a forward reference resolved on the second pass, a system
REM function called by name, a far return, and USR's result.
DIM code% 200
FOR pass%=0 TO 2 STEP 2
  P%=code%
  [OPT pass%
  .letters
    MOV ECX,5
    MOV AL,65
  .next
    PUSH ECX : PUSH EAX
    CALL "oswrch"
    POP EAX : POP ECX
    INC AL
    DEC ECX
    JNZ next
    JMP done
    NOP
  .done
    MOV AL,13 : CALL "oswrch"
    MOV AL,10 : CALL "oswrch"
    RETF
  .ticks
    CALL "GetTickCount"
    RET
  .sum
    XOR EAX,EAX
  .add
    ADD EAX,ECX
    LOOP add
    RET
  ]
NEXT
CALL letters
FOR I%=1 TO 1000:t%=USR ticks:NEXT
PRINT "ticks follow TIME: ";ABS(t% DIV 10 - TIME) < 5
REM ECX comes from C%.
C%=100:PRINT "sum: ";USR(sum)
