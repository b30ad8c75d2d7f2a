REM Lines: both end points or the last one left out, absolute and relative,
REM the four patterns, and the diagonal across the whole of MODE 1.
MODE 1
MOVE 0,0: DRAW 1279,1023
PRINT "diagonal ";POINT(0,0);POINT(2,2);POINT(1277,1021);POINT(1279,1023);POINT(0,2)
REM PLOT 13: absolute, last point omitted; PLOT 1: relative, both ends.
MOVE 100,100: PLOT 13,110,100: PRINT FNrow(96,100,10)
MOVE 100,120: PLOT 1,10,0: PRINT FNrow(96,120,10)
MOVE 100,140: PLOT 9,10,0: PLOT 9,0,4: PRINT FNrow(96,140,10);" ";FNcol(110,140,4)
REM Steep and backwards lines.
MOVE 20,200: DRAW 26,212: PRINT FNcol(20,200,8);" ";FNcol(22,200,8);" ";FNcol(24,200,8);" ";FNcol(26,200,8)
MOVE 40,200: PLOT 13,30,200: PRINT FNrow(28,200,8)
REM The patterns, each with its last point left out (25, 41, 57) and drawn (17).
GCOL 1
FOR K%=0 TO 3
MOVE 0,300+8*K%: PLOT 13+16*K%,62,300+8*K%
PRINT FNrow(0,300+8*K%,32)
NEXT
MOVE 0,340: PLOT 21,62,340: PRINT FNrow(0,340,32)
MOVE 0,350: PLOT 21,64,350: PRINT FNrow(0,350,34)
MOVE 0,360: PLOT 29,64,360: PRINT FNrow(0,360,34)
REM PLOT 8, 16 and the others with k AND 3 = 0 draw nothing but move.
MOVE 0,400: PLOT 8,60,0: PLOT 0,0,60: PRINT FNrow(0,400,32);" ";~!(@vdu%+8);" ";~!(@vdu%+12)
END
DEF FNrow(X%,Y%,N%)
LOCAL S$,I%
FOR I%=0 TO N%-1: S$+=FNc(POINT(X%+2*I%,Y%)): NEXT
=S$
DEF FNcol(X%,Y%,N%)
LOCAL S$,I%
FOR I%=0 TO N%-1: S$+=FNc(POINT(X%,Y%+2*I%)): NEXT
=S$
DEF FNc(C%) IF C%<0 THEN ="x" ELSE =MID$("0123456789ABCDEF",C%+1,1)
