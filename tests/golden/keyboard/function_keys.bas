REM *KEY strings: bar escapes, the key codes they replace, an empty string
REM restoring the code, and the errors (the characters stored stay).
*KEY 1 "HELLO|M"
*KEY 2 |!A|?||x|@
*KEY 12 left
PROCtry("KEY 24 x")
PROCtry("KEY 3 ""abc")
PROCtry("KEY 4 "+STRING$(240,"x"))
PROCtry("KEY 4")
REPEAT
  K%=GET: PRINT ;K%;" ";
  IF K%=13 PRINT
  IF K%=ASC"/" THEN OSCLI "KEY 1"
UNTIL K%=ASC"."
PRINT
END
DEF PROCtry(c$)
ON ERROR LOCAL PRINT REPORT$;" ";ERR: ENDPROC
OSCLI c$
ENDPROC
