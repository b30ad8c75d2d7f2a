REM INPUT: items split from one reply, quoted items, number text read as
REM VAL reads it, prompts and question marks, a reply discarded by a prompt.
INPUT A,B$,C
PRINT A;"[";B$;"]";C
INPUT "Value";V
PRINT V
INPUT X$
PRINT "[";X$;"]"
INPUT N,M,I%
PRINT N;" ";M;" ";I%
INPUT E$,E
PRINT "[";E$;"]";E
INPUT "one"'A
PRINT A
INPUT A,"next",B
PRINT A;" ";B
DIM a(2),m 10
INPUT a(1),$m
PRINT a(1);" ";$m
ON ERROR PRINT "error ";ERR;": ";REPORT$:END
INPUT Q$
