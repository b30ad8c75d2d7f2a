REM The entry points &FFE0 to &FFF7 of CALL and USR
DIM block% 20
A%=65 : CALL &FFEE : A%=13 : CALL &FFE3 : CALL &FFE7
A%=66 : CALL &FFE3 : CALL &FFE7
X%=7 : Y%=&10203
PRINT "osrdch took a key and USR gives EDX: &";STR$~USR(&FFE0);", then GET reads ";CHR$GET
PRINT "Z";CHR$8; : R%=USR(&FFF4) : PRINT : PRINT "osbyte, the character at the cursor: ";CHR$(R% DIV 256);" &";STR$~R%
REM osword: the definition of "A", the block's address in X% and Y%
?block%=65 : X%=block% : Y%=block% DIV 256
CALL &FFF1
FOR I%=1 TO 8 : PRINT STR$~block%?I%;" "; : NEXT : PRINT
REM oscli: a command ended by CR
$block%="FX 15" : CALL &FFF7
PRINT "oscli ran"
ON ERROR N%+=1 : IF N%=1 PRINT "&";STR$~A%;": ";REPORT$;" ";ERR : GOTO 30 ELSE GOTO 30
A%=&FF00 : N%=0
20 IF A%>&FFFF GOTO 40
IF A%<>&FFE0 AND A%<>&FFE3 AND A%<>&FFE7 AND A%<>&FFEE AND A%<>&FFF1 AND A%<>&FFF4 AND A%<>&FFF7 CALL A% : PRINT "ran &";STR$~A%
30 A%+=1 : GOTO 20
40 PRINT N%;" addresses refused"
