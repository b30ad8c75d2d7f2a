REM A small landscape drawn with the graphics statements: sky bands, a sun
REM with rays, hills, a house, a fence, a pond, and the title written at the
REM graphics cursor.
MODE 9: OFF
GCOL 0,12: RECTANGLE FILL 0,400,1280,624
GCOL 0,4: RECTANGLE FILL 0,700,1280,324
REM The sun and its rays, drawn exclusive-OR so that they cross it.
GCOL 0,11: CIRCLE FILL 1040,860,70
GCOL 0,3: CIRCLE 1040,860,90
FOR A=0 TO 2*PI STEP PI/8
  MOVE 1040+100*COS(A),860+100*SIN(A): PLOT 21,1040+150*COS(A),860+150*SIN(A)
NEXT
REM Hills and the ground.
GCOL 0,2: ELLIPSE FILL 300,400,500,180: ELLIPSE FILL 1000,380,420,140
GCOL 0,10: RECTANGLE FILL 0,0,1280,400
REM The house: walls, roof (two triangles), door, windows, chimney.
GCOL 0,7: RECTANGLE FILL 420,200,300,200
GCOL 0,1: MOVE 400,400: MOVE 740,400: PLOT 85,570,540
GCOL 0,9: MOVE 640,470: MOVE 640,560: PLOT 85,680,440: PLOT 85,680,560
GCOL 0,5: RECTANGLE FILL 540,200,60,110
GCOL 0,6: RECTANGLE FILL 450,300,60,60: RECTANGLE FILL 630,300,60,60
GCOL 0,0: RECTANGLE 450,300,60: RECTANGLE 630,300,60
LINE 480,300,480,360: LINE 660,300,660,360
REM A dashed fence and dotted path.
GCOL 0,8
FOR X%=0 TO 380 STEP 40: LINE X%,160,X%,250: NEXT
MOVE 0,230: PLOT 37,380,230: MOVE 0,190: PLOT 37,380,190
GCOL 0,14: MOVE 570,200: PLOT 53,640,0
REM A pond: an outline, then FILL over the grass colour (the graphics
REM background for the moment) inside it, and a sector of reeds.
GCOL 0,0: ELLIPSE 950,130,200,60
GCOL 0,138: GCOL 0,12: FILL 950,130: GCOL 0,128
GCOL 0,2: MOVE 1080,110: MOVE 1130,110: PLOT 181,1080,160
REM A copy of one window, moved onto the wall beside the door.
RECTANGLE 630,300,60 TO 560,360
REM The title at the graphics cursor, exclusive-OR over the sky.
VDU 5: GCOL 3,15: MOVE 40,980: PRINT "ZUB BASIC graphics": VDU 4
PRINT TAB(0,31);"POINT at the sun: ";POINT(1040,860);
