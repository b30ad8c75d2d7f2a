REM The graphics viewport (VDU 24) clips PLOT, CLG and POINT; ORIGIN and
REM VDU 29 move the origin; RECTANGLE ... TO copies and moves blocks.
REM Points are in pixels through FNx and FNy.
MODE 9: VDU 28,0,9,39,0
REM Viewport pixels 5 to 10 by 300 to 303.
VDU 24,FNx(5);FNy(303);FNx(10);FNy(300);
GCOL 129: CLG: GCOL 2: LINE FNx(0),FNy(301),FNx(20),FNy(301)
RECTANGLE FILL FNx(0),FNy(303),FNx(4),FNx(1)
PRINT "clipped": PROCshow(3,299,6)
REM POINT is -1 outside the viewport even on the screen.
PRINT POINT(FNx(4),FNy(301));POINT(FNx(5),FNy(301));POINT(FNx(10),FNy(301));POINT(FNx(11),FNy(301));POINT(FNx(7),FNy(299));POINT(FNx(7),FNy(304))
REM Invalid viewports are ignored: left beyond right, off the screen.
VDU 24,FNx(10);FNy(303);FNx(5);FNy(300);
VDU 24,-2;FNy(303);FNx(5);FNy(300);
VDU 24,FNx(5);FNy(303);FNx(640);FNy(300);
PRINT POINT(FNx(4),FNy(301));POINT(FNx(5),FNy(301))
VDU 26: GCOL 128: CLG: GCOL 7
REM The origin moves absolute points; relative ones follow the cursor.
ORIGIN 100,50: PLOT 69,0,0: PRINT POINT(100,50);POINT(0,0);" ";
VDU 29,-10;-20;: PRINT POINT(-10,-20);" ";!@vdu%;" ";@vdu%!4
ORIGIN 0,0
REM Odd and negative coordinates halve towards minus infinity.
MOVE -3,-3: PRINT @vdu%!8;" ";@vdu%!12;" ";
PLOT 0,3,3: PRINT @vdu%!8;" ";@vdu%!12;" ";@vdu%!16;" ";@vdu%!20
REM RECTANGLE TO copies a block; RECTANGLE FILL TO moves it, leaving the
REM background colour behind. The source corners are inclusive.
CLG: GCOL 3: RECTANGLE FILL FNx(5),FNy(305),4,4: GCOL 1: PLOT 69,FNx(5),FNy(304)
RECTANGLE FNx(5),FNy(305),2,2 TO FNx(9),FNy(305)
GCOL 133: RECTANGLE FILL FNx(5),FNy(305),2,2 TO FNx(7),FNy(308)
GCOL 128: PRINT "blocks": PROCshow(3,302,8)
REM MODE 7 ignores PLOT: the cursor stays.
MODE 7: MOVE 100,100: PRINT @vdu%!8;" ";@vdu%!12
MODE 9: VDU 28,0,9,39,0
REM Coordinates anywhere in the 16-bit range and degenerate figures.
MOVE 0,0: FOR I%=1 TO 512: PLOT I% AND 255,(I%*7919 AND 65535)-32768,(I%*104729 AND 65535)-32768: NEXT
MOVE 0,0
FOR I%=1 TO 20: PLOT 1,32767,-32768: NEXT: PRINT @vdu%!8;" ";@vdu%!12
VDU 29,32767;32767;: PLOT 85,32767,32767: CIRCLE 32767,-32768,32767: ELLIPSE FILL -32768,-32768,32767,-32768
ORIGIN 0,0: CIRCLE 640,512,0: ELLIPSE 640,512,0,0: RECTANGLE 10,10,0: RECTANGLE FILL 10,10,0 TO 20,20: FILL -32768,32767
MOVE 0,0: MOVE 0,0: PLOT 85,0,0: PLOT 117,0,0: PLOT 181,0,0: PLOT 173,0,0: PLOT 165,0,0
PRINT "done"
END
DEF FNx(X%)=2*X%
DEF FNy(Y%)=1022-2*Y%
DEF PROCshow(X%,Y%,N%)
LOCAL I%,J%,S$
FOR J%=Y% TO Y%+N%-1: S$="": FOR I%=X% TO X%+13: S$+=MID$("x0123456789ABCDEF",POINT(FNx(I%),FNy(J%))+2,1): NEXT: PRINT S$: NEXT
ENDPROC
