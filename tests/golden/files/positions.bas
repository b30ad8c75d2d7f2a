REM PTR#, EXT# and EOF# with data still buffered, extending with PTR#,
REM and writes in the middle of a file keeping the bytes around them.
OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
F%=OPENOUT "empty":CLOSE#F%
F%=OPENIN "empty"
PRINT "empty: ";EOF#F%;" ";EXT#F%;" ";BGET#F%;" ";PTR#F%;" ";EOF#F%
CLOSE#F%
F%=OPENOUT "bytes"
FOR I%=0 TO 299:BPUT#F%,I%:NEXT
PRINT "written: ";PTR#F%;" ";EXT#F%;" ";EOF#F%
CLOSE#F%
F%=OPENIN "bytes"
PRINT "reopened: ";PTR#F%;" ";EXT#F%;" ";EOF#F%
PTR#F%=299:PRINT "last: ";BGET#F%;" ";EOF#F%;" ";BGET#F%;" ";PTR#F%
PTR#F%=255:PRINT "across: ";BGET#F%;" ";BGET#F%;" ";PTR#F%
CLOSE#F%
F%=OPENUP "bytes"
PTR#F%=254
BPUT#F%,65:BPUT#F%,66:BPUT#F%,67
PRINT "middle: ";PTR#F%;" ";EXT#F%
PTR#F%=253:PRINT "read back: ";BGET#F%;" ";BGET#F%;" ";BGET#F%;" ";BGET#F%;" ";BGET#F%
PTR#F%=0:S%=0
REPEAT S%+=BGET#F%:UNTIL EOF#F%
PRINT "sum: ";S%;" at ";PTR#F%
PTR#F%=600
PRINT "extended: ";EXT#F%;" ";PTR#F%;" ";EOF#F%
BPUT#F%,7
PRINT "appended: ";EXT#F%
CLOSE#F%
F%=OPENIN "bytes"
PRINT "on disk: ";EXT#F%
PTR#F%=599:PRINT "tail: ";BGET#F%;" ";BGET#F%;" ";EOF#F%
PTR#F%=10:PRINT "within: ";PTR#F%
G%=OPENOUT "bytes":H%=OPENUP "bytes":PRINT "shared: ";G%;" ";H%;" ";OPENIN("bytes")
ON ERROR PRINT "in use: ";REPORT$;" ";ERR:GOTO 10
*DELETE bytes
10 ON ERROR PRINT "written to a reading channel: ";REPORT$;" ";ERR;" ";@hfile%(F%):GOTO 20
BPUT#F%,1:CLOSE#F%
20 CLOSE#0:F%=OPENIN "bytes"
ON ERROR PRINT "beyond: ";REPORT$;" ";ERR:CLOSE#F%:END
PTR#F%=700
