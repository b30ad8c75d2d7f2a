REM Training run for the optimiser: points, moves, lines and filled figures
REM in a graphics mode.
MODE 14
S%=12345
FOR N%=1 TO 20000
S%=(S%*75+74) MOD 65537
X%=S% MOD 1280:Y%=(S%*31) MOD 1024
PLOT 69,X%,Y%
PLOT 4,Y%,X%
GCOL 0,N% AND 15
DRAW X% DIV 2,Y% DIV 2
MOVE X%,Y%
PLOT 5,X%+8,Y%
IF (N% AND 7)=0 THEN CIRCLE FILL X%*2,Y%*2,20+(S% AND 31):RECTANGLE FILL Y%*2,X%,40+(S% AND 63),30
NEXT
PRINT POINT(640,512)
