REM Filled figures cover the pixels whose centres lie inside them: right and
REM bottom edges excluded. Points are given here in pixels (x right, y down)
REM through FNx and FNy; PROCshow prints pixel rows top to bottom.
MODE 9: VDU 28,0,9,39,0
MOVE FNx(5),FNy(300): PLOT 97,10,-8: PRINT "rectangle": PROCshow(3,298,8)
CLG: RECTANGLE FILL FNx(10),FNy(300),-10,-8: RECTANGLE FILL FNx(10),FNy(300),4,4
PRINT "rectangles to the left and up": PROCshow(3,296,10)
CLG: MOVE FNx(5),FNy(300): MOVE FNx(5),FNy(306): PLOT 85,FNx(11),FNy(306)
PRINT "triangle": PROCshow(3,299,8)
CLG: MOVE FNx(5),FNy(300): MOVE FNx(9),FNy(300): PLOT 117,FNx(11),FNy(304)
PRINT "parallelogram": PROCshow(3,299,6)
REM A 3 x 3 rectangle outline drawn exclusive-OR: no corner doubled.
CLG: GCOL 3,7: RECTANGLE FNx(5),FNy(305),6: GCOL 0,7
PRINT "outline": PROCshow(3,301,6)
REM Radius points 3 pixels away give r = 2, one pixel away r = 0.
CLG: MOVE FNx(10),FNy(305): PLOT 153,6,0: PRINT "circle r=2": PROCshow(6,302,6)
CLG: MOVE FNx(10),FNy(305): PLOT 153,2,0: PRINT "circle r=0": PROCshow(6,302,6)
CLG: CIRCLE FNx(10),FNy(305),8: PRINT "circle outline r=4": PROCshow(4,300,10)
REM Ellipses inscribed in 12 x 4 pixels.
CLG: ELLIPSE FILL FNx(10),FNy(305),12,4: PRINT "ellipse": PROCshow(3,302,6)
CLG: ELLIPSE FNx(10),FNy(305),12,4: PRINT "ellipse outline": PROCshow(3,302,6)
REM Centre P2, radius and start P1 (right), end ray through P0 (up, left).
CLG: MOVE FNx(10),FNy(305): MOVE FNx(14),FNy(305): PLOT 181,FNx(10),FNy(301)
PRINT "sector": PROCshow(5,300,10)
CLG: MOVE FNx(10),FNy(305): MOVE FNx(14),FNy(305): PLOT 173,FNx(10),FNy(301)
PRINT "segment": PROCshow(5,300,10)
CLG: MOVE FNx(10),FNy(305): MOVE FNx(14),FNy(305): PLOT 165,FNx(6),FNy(305)
PRINT "arc": PROCshow(5,300,10)
REM CIRCLE 640,512,101: radius 50 pixels round pixel (320,255), inside
REM the box 270 to 369 by 205 to 304 and symmetric about its centre.
CLG: CIRCLE FILL 640,512,101
PRINT POINT(FNx(269),512);POINT(FNx(270),512);POINT(FNx(369),512);POINT(FNx(370),512);
PRINT POINT(640,FNy(204));POINT(640,FNy(205));POINT(640,FNy(304));POINT(640,FNy(305))
S%=0
FOR Y%=200 TO 310: FOR X%=265 TO 375
C%=POINT(FNx(X%),FNy(Y%)): IF C% S%+=1
IF C%<>POINT(FNx(639-X%),FNy(509-Y%)) PRINT "asymmetric at ";X%;",";Y%
NEXT: NEXT
PRINT "area ";S%
END
DEF FNx(X%)=2*X%
DEF FNy(Y%)=1022-2*Y%
DEF PROCshow(X%,Y%,N%)
LOCAL I%,J%,S$
FOR J%=Y% TO Y%+N%-1: S$="": FOR I%=X% TO X%+13: S$+=STR$POINT(FNx(I%),FNy(J%)): NEXT: PRINT S$: NEXT
ENDPROC
