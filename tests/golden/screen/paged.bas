REM Paged mode: VDU 14 on row r of the viewport lets r - 6 more scrolls go
REM ahead; the next one waits for Shift (headless there is no Shift to wait
REM for) and the count starts again from the bottom row. VDU 15 ends it.
DEF FNpage = ?(@vdu%+75)
VDU 28,0,9,39,0
VDU 31,0,3,14: P$=STR$FNpage
VDU 31,0,9,14: P$=P$+" "+STR$FNpage
FOR I%=1 TO 5: PRINT I%: P$=P$+" "+STR$FNpage: NEXT
VDU 15: P$=P$+" "+STR$FNpage
VDU 26,31,0,31,14: P$=P$+" "+STR$FNpage
VDU 15
PRINT P$
