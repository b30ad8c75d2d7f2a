REM Dots (PLOT 64 to 71): a block of the mode's dot size with its top-left
REM pixel at the point, clipped to the graphics viewport and the screen.
REM Points are in pixels through FNx and FNy; PROCshow prints the colours
REM of a block of pixels, read with the viewport reset so that a pixel
REM drawn beyond it would show.
MODE 9: VDU 28,0,9,39,0
REM MODE 9 dots are 2 by 2. Viewport pixels 5 to 10 by 300 to 303: a dot
REM in each corner, the right and bottom ones reaching across the edges,
REM and one whose point lies left of the viewport.
PROCviewport: GCOL 1: PLOT 69,FNx(5),FNy(300): PLOT 69,FNx(10),FNy(300)
GCOL 2: PLOT 69,FNx(5),FNy(303): PLOT 69,FNx(9),FNy(303)
GCOL 3: PLOT 69,FNx(4),FNy(301)
PRINT "corners": PROCshow(3,299,6)
REM Moved by the origin: a point inside and points outside the viewport.
PROCviewport: CLG: ORIGIN FNx(7),FNy(301)
GCOL 1: PLOT 69,0,0: PLOT 69,FNx(4),0: PLOT 69,0,4: PLOT 69,-4,0
ORIGIN 0,0: PRINT "origin": PROCshow(3,299,6)
REM The exclusive-OR dot twice, the dot of no colour, the background dot,
REM the inverting dot.
PROCviewport: GCOL 3,1: PLOT 70,FNx(6),FNy(301): PLOT 70,FNx(6),FNy(301): GCOL 0,2: PLOT 68,FNx(8),FNy(301)
GCOL 0,128: PLOT 71,FNx(8),FNy(300): GCOL 2,3: PLOT 70,FNx(5),FNy(300)
PRINT "mixes": PROCshow(3,299,6)
REM The dot size in the VDU variables: 3 by 1, then none at all.
CLG: GCOL 1: @vdu%!40=3: @vdu%!44=1: PLOT 69,FNx(20),FNy(300)
@vdu%!40=0: PLOT 69,FNx(20),FNy(302): @vdu%!40=2: @vdu%!44=0: PLOT 69,FNx(20),FNy(303)
PRINT "sizes": PROCshow(19,299,6)
REM A dot in the bottom right corner of the screen keeps one pixel.
@vdu%!40=2: @vdu%!44=2: PLOT 69,1278,0: PRINT "corner ";POINT(1278,0);POINT(1276,0);POINT(1278,2)
REM MODE 2 dots are 4 by 2: one inside the viewport (pixels 4 to 19),
REM one across its right edge.
MODE 2: VDU 24,8;8;39;39;: GCOL 3: PLOT 69,8,16: PLOT 69,34,30: VDU 26: PRINT "mode 2 ";
FOR X%=0 TO 44 STEP 2: PRINT ;POINT(X%,16);POINT(X%,30);" ";: NEXT: PRINT
REM MODE 14 dots are 1 by 2: one inside the screen, one across its bottom.
MODE 14: GCOL 5: PLOT 69,640,4: PLOT 69,642,0: PRINT "mode 14 ";POINT(640,6);POINT(640,4);POINT(640,2);POINT(640,0);" ";POINT(642,2);POINT(642,0)
REM A line from corner to corner of the viewport, and one beyond it on
REM the same pixels.
MODE 9: VDU 28,0,9,39,0: PROCviewport
GCOL 1: MOVE FNx(5),FNy(300): DRAW FNx(10),FNy(303)
GCOL 2: MOVE FNx(0),FNy(297): DRAW FNx(20),FNy(309)
PRINT "line": PROCshow(3,299,6)
END
DEF FNx(X%)=2*X%
DEF FNy(Y%)=1022-2*Y%
DEF PROCviewport: VDU 24,FNx(5);FNy(303);FNx(10);FNy(300);: ENDPROC
DEF PROCshow(X%,Y%,N%)
LOCAL I%,J%,S$
VDU 26
FOR J%=Y% TO Y%+N%-1: S$="": FOR I%=X% TO X%+13: S$+=MID$("x0123456789ABCDEF",POINT(FNx(I%),FNy(J%))+2,1): NEXT: PRINT S$: NEXT
ENDPROC
