REM PLOT sends its six VDU bytes to a spool file as well as to the screen,
REM and to an output channel instead of the screen.
OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
MODE 1
*SPOOL plots
PLOT 69,100,-2
MOVE 300,400
*SPOOL
F%=OPENIN "plots"
REPEAT PRINT ;BGET#F%;" ";:UNTIL EOF#F%
PRINT
CLOSE#F%
PRINT POINT(100,-2);" ";POINT(100,0)
F%=OPENOUT "routed"
OSCLI "OUTPUT "+STR$F%
PLOT 69,200,200
*OUTPUT 0
CLOSE#F%
F%=OPENIN "routed":PRINT EXT#F%:CLOSE#F%
PRINT POINT(200,200)
