REM *EXEC feeds the keyboard input from a file until its end; a second
REM *EXEC while one is active is ignored. Then the keys come again.
OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
F%=OPENOUT "keys":PRINT#F%,"42","Fred","7,8":CLOSE#F%
F%=OPENOUT "other":PRINT#F%,"wrong":CLOSE#F%
*EXEC keys
*EXEC other
INPUT A
INPUT "Name",B$
INPUT C,D
PRINT A;" ";B$;" ";C;" ";D
INPUT "From the keys: "E
PRINT E
*EXEC other
PRINT GET$;GET$;GET$;GET$;GET$;GET$;GET$
REM *INPUT reads the keys from a channel until *INPUT 0.
F%=OPENIN "keys"
OSCLI "INPUT "+STR$F%
PRINT GET$;GET$;INKEY$(0);INKEY(0)
*INPUT 0
PRINT "["GET$"]"
