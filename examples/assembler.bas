REM The inline assembler: a routine that adds its two arguments, assembled
REM into a block of memory in two passes, its bytes printed, then run.
DIM code% 64
FOR pass%=0 TO 2 STEP 2
  P%=code%
  [OPT pass%
  .add_two
    MOV EAX,[ESP+4]     ; the first argument
    ADD EAX,[ESP+8]     ; plus the second
    JMP finish          ; a label defined further on
  .finish
    RET 8               ; removing the two arguments, as SYS expects
  ]
NEXT
PRINT "The routine is ";P%-code%;" bytes long:"
FOR I%=code% TO P%-1
  PRINT RIGHT$("0"+STR$~?I%,2);" ";
NEXT
PRINT
SYS code%, 20, 22 TO r%
PRINT "add_two(20, 22) = ";r%
