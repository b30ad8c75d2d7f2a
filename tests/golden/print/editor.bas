REM The line editor: cursor keys, insertion, deletion, a full line.
FOR I=1 TO 6
INPUT A$
PRINT "[";A$;"] ";LEN(A$)
NEXT
