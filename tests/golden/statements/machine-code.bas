REM Until machine code can be called, CALL and USR refuse every address
ON ERROR PRINT REPORT$;" ";ERR:GOTO (L%+10)
10 L%=10:CALL &1000
20 L%=20:CALL &FFEE,A%,B$
30 L%=30:X=USR(&20000)
40 L%=40:PRINT "parameters: ";?(!336)
50 L%=50:PRINT "[ is a syntax error":[
60 PRINT "done"
