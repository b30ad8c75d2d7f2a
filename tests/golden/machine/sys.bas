REM SYS by name and by address
DIM a% 40, b% 40, code% 40
SYS "oswrch", 65 : SYS "osnewl"
SYS "GetTickCount" TO t% : PRINT "GetTickCount follows TIME: ";ABS(t% DIV 10 - TIME) < 5
SYS "lstrlenA", "hello" TO n% : PRINT "lstrlenA: ";n%
$a%="copied" : SYS "RtlMoveMemory", b%, a%, 7 TO r% : PRINT "RtlMoveMemory: ";$b%
SYS "RtlZeroMemory", b%+2, 3 : PRINT "RtlZeroMemory: ";b%?1;" ";b%?2;" ";b%?4;" ";b%?5
SYS "MessageBox", 0, "text", "caption", 4 TO r% : PRINT "MessageBox default button: ";r%
SYS "MessageBox", 0, "text", "caption", &103 TO r% : PRINT "MessageBox second button: ";r%
SYS "Sleep", 20 : PRINT "slept"
REM MOV EAX,[ESP+4] : ADD EAX,[ESP+8] : RET 8
?code%=&8B : code%?1=&44 : code%?2=&24 : code%?3=4 : code%?4=3 : code%?5=&44 : code%?6=&24 : code%?7=8
code%?8=&C2 : code%!9=8
SYS code%, 3, 4 TO r% : PRINT "machine code, stdcall: ";r%
REM MOV EAX,[ESP+4] : MOVZX EAX,BYTE [EAX] : RET
code%?12=&8B : code%?13=&44 : code%?14=&24 : code%?15=4 : code%?16=&0F : code%?17=&B6 : code%?18=0 : code%?19=&C3
SYS code%+12, "Z" TO r% : PRINT "a string argument: ";r%
ON ERROR PRINT REPORT$;" ";ERR : GOTO (L%+10)
10 L%=10 : SYS "NoSuchFunction"
20 L%=20 : SYS "GetTickCountA"
30 L%=30 : SYS 1000
40 L%=40 : SYS "oswrch", 66 TO a$
50 L%=50 : SYS "oswrch", 67,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16
60 L%=60 : SYS "OSWRCH", 68
70 PRINT "done"
