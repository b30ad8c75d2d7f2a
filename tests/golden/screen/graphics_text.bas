REM VDU 5: characters at the graphics cursor go into the character map
REM except spaces, the cursor codes move the graphics cursor inside the
REM graphics viewport without scrolling, and VDU 12 still clears the text
REM viewport.
DEF FNg = STR$(!(@vdu%+8))+","+STR$(!(@vdu%+12))
VDU 31,0,31: PRINT "XXXX";
VDU 31,0,5: PRINT "ROW 5"'"ROW 6"
VDU 5: A$=FNg+" "+STR$(?(@vdu%+68) AND 64)
PRINT "AB C";: A$=A$+" "+FNg
VDU 8: A$=A$+" "+FNg
VDU 30: A$=A$+" "+FNg
PRINT "T";: VDU 11: A$=A$+" "+FNg
VDU 10,10: A$=A$+" "+FNg
VDU 13,9,9: A$=A$+" "+FNg
VDU 127: A$=A$+" "+FNg
FOR I%=1 TO 78: VDU 9: NEXT: PRINT "ZY";: A$=A$+" "+FNg
VDU 28,0,6,79,6,12,26
VDU 4: A$=A$+" "+STR$(?(@vdu%+68) AND 64)
VDU 31,0,10
PRINT A$
