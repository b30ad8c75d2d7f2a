REM The text viewport: scrolling at its bottom, the deferred scroll after
REM its last cell, VDU 31 at its edges, VDU 28 checks and VDU 26.
DEF FNcol = (!(@vdu%+48) - !(@vdu%+24)) DIV 8
DEF FNrow = (!(@vdu%+52) - !(@vdu%+32)) DIV 16
VDU 28,2,4,11,1
FOR I%=1 TO 5: PRINT "LINE";I%: NEXT
PRINT "0123456789";
A$=STR$FNcol+","+STR$FNrow
PRINT "X";
B$=STR$FNcol+","+STR$FNrow
VDU 31,10,0: C$=STR$FNcol+","+STR$FNrow
VDU 31,11,0: C$=C$+" "+STR$FNcol+","+STR$FNrow
VDU 31,0,4: C$=C$+" "+STR$FNcol+","+STR$FNrow
VDU 31,3,5: C$=C$+" "+STR$FNcol+","+STR$FNrow
VDU 31,128,0: C$=C$+" "+STR$FNcol+","+STR$FNrow
VDU 31,4,2
VDU 28,11,4,2,1: D$=STR$FNcol+","+STR$FNrow
VDU 28,0,40,9,0: D$=D$+" "+STR$FNcol+","+STR$FNrow
VDU 28,1,4,11,0: D$=D$+" "+STR$FNcol+","+STR$FNrow
VDU 28,20,10,30,8: D$=D$+" "+STR$FNcol+","+STR$FNrow
PRINT "IN";
VDU 26
E$=STR$FNcol+","+STR$FNrow+" "+STR$(!(@vdu%+28))+" "+STR$(!(@vdu%+36))
VDU 31,0,12
PRINT A$'B$'C$'D$'E$
