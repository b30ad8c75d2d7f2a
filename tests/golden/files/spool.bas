REM *SPOOL copies the output to a file, *SPOOLON appends to it, *TYPE
REM prints a file with its control codes acting as VDU codes.
OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
*SPOOL log
PRINT "one"
*SPOOL
PRINT "not spooled"
*SPOOLON log
PRINT "two"
*SPOOL
*TYPE log
*SPOOL log
PRINT "three"
*SPOOL
*TYPE log
F%=OPENIN "log":PRINT EXT#F%:CLOSE#F%
F%=OPENOUT "codes"
BPUT#F%,"A";
BPUT#F%,17:BPUT#F%,ASC"x"
BPUT#F%,"B";
BPUT#F%,31:BPUT#F%,ASC"y":BPUT#F%,ASC"z"
BPUT#F%,"C";
BPUT#F%,7:BPUT#F%,13:BPUT#F%,10
BPUT#F%,"D";
CLOSE#F%
*TYPE codes
PRINT "after"
*SPOOLON
*SPOOL
*DELETE log
*DELETE codes
REM Output left routed to a file at the end: the prompt still shows.
F%=OPENOUT "routed"
OSCLI "OUTPUT "+STR$F%
PRINT "into the file"
