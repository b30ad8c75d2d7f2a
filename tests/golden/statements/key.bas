REM *KEY: function-key strings replace F1 and F2; an empty string restores F1.
*KEY 1 "hello|M"
*KEY 2 two words
INPUT A$
PRINT "[";A$;"]"
INPUT B$
PRINT "[";B$;"]"
*KEY 1
A=GET:PRINT A
