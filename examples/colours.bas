REM The text screen: a screen mode, the sixteen colours, placing text
REM with TAB(x,y) and drawing a box out of characters.
MODE 8
REM COLOUR n sets the text colour, COLOUR 128+n the background.
PRINT "The sixteen colours, as text and as background"
PRINT "(colour 0 is black on black):"
FOR C% = 0 TO 15
  COLOUR C%
  PRINT "Colour "; C%; TAB(12);
  REM Dark backgrounds get white text, light ones black.
  IF C% = 0 OR C% = 1 OR C% = 4 OR C% = 5 OR C% = 8 THEN COLOUR 15 ELSE COLOUR 0
  COLOUR 128 + C%
  PRINT " Background "; C%; " ";
  COLOUR 128
  PRINT
NEXT
COLOUR 7

REM TAB(x,y) moves the cursor to column x, row y (both count from 0).
PROC_box(40, 2, 30, 7)
COLOUR 11
PRINT TAB(44, 4); "Text can go anywhere:"
PRINT TAB(44, 6); "column 44, row 6."
COLOUR 7
PRINT TAB(0, 19); "Press Escape to close the window."
END

REM A box of + - | characters, its top left corner at column X%, row Y%.
DEF PROC_box(X%, Y%, W%, H%)
LOCAL R%
COLOUR 14
PRINT TAB(X%, Y%); "+"; STRING$(W% - 2, "-"); "+"
FOR R% = Y% + 1 TO Y% + H% - 2
  PRINT TAB(X%, R%); "|"; TAB(X% + W% - 1, R%); "|"
NEXT
PRINT TAB(X%, Y% + H% - 1); "+"; STRING$(W% - 2, "-"); "+"
ENDPROC
