REM osbput and osbget reach the file channels, by SYS and from machine code.
OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
F%=OPENOUT "bytes"
SYS "osbput", F%, 65 : SYS "osbput", F%, &142
CLOSE#F%
F%=OPENIN "bytes"
SYS "osbget", F% TO a% : SYS "osbget", F% TO b%
PRINT a% AND &FF;" ";b% AND &FF;" ";EXT#F%
CLOSE#F%
ON ERROR PRINT REPORT$;" ";ERR : END
SYS "osbget", 9
