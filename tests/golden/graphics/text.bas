REM VDU 5 text is drawn at the graphics cursor in the graphics foreground
REM colour by its action, transparently, clipped to the graphics viewport.
REM A defined character gives known pixels: dots of 2 x 2 pixels in MODE 9.
MODE 9: VDU 28,0,9,39,0
VDU 23,35,&F0,&F0,0,0,&0F,&0F,0,0
GCOL 0,5: RECTANGLE FILL 0,0,200,100
VDU 5
GCOL 3,6: MOVE 0,64: PRINT "#";
GCOL 5,6: PRINT "#";: X%=@vdu%!8
VDU 24,72;0;87;100;: GCOL 0,2: PRINT "#";: Z%=@vdu%!8: VDU 26
VDU 4
PRINT
PRINT "graphics cursor: ";X%;" ";Z%
FOR Y%=64 TO 40 STEP -2: S$="": FOR X%=0 TO 126 STEP 4: S$+=STR$(POINT(X%,Y%) MOD 10): NEXT: PRINT S$: NEXT
PRINT ~TINT(0,64);" ";~TINT(72,64);" ";~TINT(70,64)
