REM The headless copy of the output: control codes with their parameters
REM are dropped, and CR too; LF is a newline. Parameters may arrive from
REM separate statements, and a printable byte then counts as a parameter.
VDU 65,13,66,10,67
PRINT
VDU 17,65,68
VDU 23,1,0,65,66,67,68,69,70,71,72
VDU 31,5,5,73,7,127,27,74,75
PRINT
VDU 19,1,2,3,4,5,76
VDU 22
PRINT CHR$(128);:VDU 25,4,0;0;
PRINT "N"
VDU 18,1
PRINT "OP";CHR$(200);CHR$(128);CHR$(255)
