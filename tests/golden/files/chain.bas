REM CHAIN and INSTALL find programs as the channels find files: folders
REM separated by backslashes, names matched without regard to case.
OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
*MKDIR Sub
F%=OPENOUT "Sub\lib.bas"
BPUT#F%,"DEF PROCgreet:PRINT ""from the library"":ENDPROC"
CLOSE#F%
F%=OPENOUT "Sub\Next.bas"
BPUT#F%,"PRINT ""chained"""
BPUT#F%,"PROCgreet"
CLOSE#F%
INSTALL "SUB\LIB.BAS"
CHAIN "sub\next.BAS"
