REM Each GCOL action over a known background, for points, lines, filled
REM rectangles and circles: the pen colour 6 (0,200,200) on background 5
REM (200,0,200), read back as TINT (&BBGGRR) and POINT (the nearest colour).
MODE 9
FOR A%=0 TO 8
GCOL 0,5: RECTANGLE FILL 0,0,100,100
GCOL A%,6
PLOT 69,10,10: LINE 10,20,30,20: RECTANGLE FILL 40,40,10,10: CIRCLE FILL 80,80,8
PRINT A%;": ";~TINT(10,10);" ";POINT(10,10);" ";~TINT(20,20);" ";~TINT(44,44);" ";~TINT(80,80);" ";~TINT(90,90)
NEXT
REM PLOT codes ending 2 invert with the colour mask; ending 3 use the
REM background action and colour; ending 0 change nothing.
GCOL 0,5: RECTANGLE FILL 0,0,100,100
GCOL 1,130
PLOT 70,10,10: PLOT 71,20,10: PLOT 68,30,10
PRINT ~TINT(10,10);" ";POINT(10,10);" ";~TINT(20,10);" ";~TINT(30,10)
REM GCOL 4 in a 4-colour mode inverts with colour 3; colours are masked.
REM Points there are 2 x 2 pixels.
MODE 1
GCOL 0,3: RECTANGLE FILL 0,0,40,40
GCOL 4,0: PLOT 69,10,10: GCOL 2,6: PLOT 69,14,10: GCOL 0,5: PLOT 69,18,10
PRINT POINT(10,10);POINT(12,12);POINT(14,10);POINT(18,10);POINT(22,10);" ";~TINT(14,10)
