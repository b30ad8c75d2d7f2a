REM COLOUR and GCOL in 2, 4, 8 and 16-colour modes: colours are masked to
REM the mode's colours; GCOL stores the raster operation of its action.
REM After MODE and VDU 20 text is 7 on 0 and graphics 7 on 0, all copy.
FOR I%=0 TO 3
READ M%: VDU 22,M%: PRINT "MODE ";M%;": ";FNcolours
VDU 17,1,17,129: PRINT FNcolours
VDU 17,6,17,134: PRINT FNcolours
VDU 17,255,17,127: PRINT FNcolours
VDU 18,0,3,18,1,5,18,2,138: PRINT FNcolours
VDU 18,3,6,18,4,1,18,12,130: PRINT FNcolours
VDU 18,5,2,18,7,129: PRINT FNcolours
VDU 20: PRINT FNcolours
NEXT
END
DATA 0,1,7,2
DEF FNcolours
LOCAL A%: A%=@vdu%+64
=STR$A%?6+" on "+STR$A%?7+", "+STR$A%?0+":"+STR$A%?1+" on "+STR$A%?2+":"+STR$A%?3
