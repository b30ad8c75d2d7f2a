REM Flood fills: FILL (PLOT 133) spreads over the background colour, PLOT
REM 143 up to the foreground colour, the horizontal fills within one dot
REM row (2 pixels high in MODE 9). Points are in pixels through FNx and FNy.
MODE 9: VDU 28,0,9,39,0
PROCbox: GCOL 4: FILL FNx(7),FNy(302): PRINT "fill": PROCshow(3,299,8)
REM PLOT 143 fills in the background colour 4 up to colour 7, over the
REM colour 2 line inside too.
PROCbox: GCOL 2: LINE FNx(6),FNy(303),FNx(9),FNy(303): GCOL 7: GCOL 132: PLOT 143,FNx(7),FNy(302)
GCOL 128: PRINT "fill to the foreground": PROCshow(3,299,8)
REM Horizontal fills: 77 left and right over the background and 93 right
REM until the background, in colour 1; 110 left and right until the
REM foreground 7 and 126 right over it, inverting (0 to 15, 7 to 8).
PROCbox: GCOL 1: PLOT 77,FNx(8),FNy(303): PRINT "77": PROCshow(3,302,4)
PROCbox: GCOL 1: PLOT 93,FNx(5),FNy(300): PRINT "93": PROCshow(3,299,4)
PROCbox: PLOT 110,FNx(8),FNy(303): PRINT "110": PROCshow(3,302,4)
PROCbox: PLOT 126,FNx(5),FNy(300): PRINT "126": PROCshow(3,299,4)
REM The fill stays in the graphics viewport; a seed outside it does nothing.
GCOL 7: CLG: VDU 24,FNx(0);FNy(310);FNx(20);FNy(301);
FILL FNx(10),FNy(305): FILL FNx(10),FNy(290): VDU 26
PRINT "clipped": PROCshow(10,299,3): PROCshow(10,309,3): PROCshow(10,290,1)
END
REM A box of colour 7 round pixels 5 to 10 by 301 to 304, a wall inside
REM from the top down to row 302.
DEF PROCbox
CLG: GCOL 7: MOVE FNx(4),FNy(300): PLOT 1,14,0: PLOT 1,0,-10: PLOT 1,-14,0: PLOT 1,0,10
MOVE FNx(8),FNy(300): DRAW FNx(8),FNy(302)
ENDPROC
DEF FNx(X%)=2*X%
DEF FNy(Y%)=1022-2*Y%
DEF PROCshow(X%,Y%,N%)
LOCAL I%,J%,S$
FOR J%=Y% TO Y%+N%-1: S$="": FOR I%=X% TO X%+13: S$+=MID$("0123456789ABCDEF",POINT(FNx(I%),FNy(J%))+1,1): NEXT: PRINT S$: NEXT
ENDPROC
