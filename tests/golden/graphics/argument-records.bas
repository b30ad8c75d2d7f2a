REM The argument lists of the graphics statements are read through records
REM of their text: each statement here runs more than once, and POINT
REM shows where it drew.
MODE 14
REM Heap integers made again after CLEAR in the other order: their storage
REM swaps places.
a%=100: b%=200: GCOL 1: PROCab: PROCab
CLEAR: b%=300: a%=400: GCOL 2: PROCab: PROCab
PRINT "clear ";POINT(100,200);POINT(400,300);POINT(300,400)
REM The parameters and LOCAL variables of a procedure, also in recursion:
REM after the inner call returns, the outer one's values are back.
CLG: FOR I%=1 TO 3: PROCat(I%*100,500): NEXT: PROCdeep(100,3)
PRINT "local ";POINT(100,500);POINT(150,500);POINT(300,500);POINT(350,500);POINT(100,600);POINT(400,600);POINT(250,600)
REM The statement's text written: v% becomes v, a real variable.
CLG: v%=100: v=150.75: w%=700: GCOL 1: PROCvw: PROCvw
FOR A%=PAGE TO TOP: IF ?A%=ASC"v" AND A%?1=ASC"%" AND A%?2=44 AND A%?3=ASC"w" THEN A%?1=32: A%=TOP
NEXT: GCOL 2: PROCvw: PROCvw
PRINT "text ";POINT(100,700);POINT(150,700)
REM Arguments with operators and constants, a unary minus, a function.
CLG: x%=20: y%=40
FOR I%=1 TO 2: GCOL I%: MOVE x%,y%: DRAW x%+16,y%: LINE x%,y%+10,x%+16,y%+10: PLOT 69,-x%+100,y%: PLOT 69,ABS(x%)+200,y%: NEXT
PRINT "shapes ";POINT(20,40);POINT(36,40);POINT(28,50);POINT(80,40);POINT(220,40)
REM Two statements whose records share a place, both run often.
CLG: q%=900
FOR I%=0 TO 199: x%=I%*4: GCOL 1: PLOT 69,x%,800: PROCq: NEXT
c%=0: d%=0: FOR I%=0 TO 199: c%-=POINT(I%*4,800)=1: d%-=POINT(I%*4,900)=2: NEXT
PRINT "shared ";c%;" ";d%;" ";(FNat("69,x%,800")-FNat("69,x%,q"+"%")) MOD 256
REM An operation whose integer result does not exist: the statement reads
REM its arguments itself, and the division by zero is its error.
FOR I%=2 TO 0 STEP -1: PLOT 69,100 DIV I%,0: PRINT I%: NEXT
END
DEF PROCat(x%,y%): LOCAL u%: u%=x%+50: GCOL I%: PLOT 69,x%,y%: PLOT 69,u%,y%: ENDPROC
DEF PROCdeep(x%,n%): IF n% PROCdeep(x%+100,n%-1)
GCOL n%+1: PLOT 69,x%,600: ENDPROC
DEF PROCab: PLOT 69,a%,b%: ENDPROC
DEF PROCvw: PLOT 69,v%,w%: ENDPROC
REM The length of this line sets where PROCq's PLOT lies: ------------------------------------------------------------------------------------------------------------------------------------------------------------------
DEF PROCq: GCOL 2: PLOT 69,x%,q%: ENDPROC
REM The address of the first text that is [s$].
DEF FNat(s$): LOCAL A%,J%,F%: FOR A%=PAGE TO TOP: J%=1
WHILE J%<=LEN s$ AND A%?(J%-1)=ASC MID$(s$,J%,1): J%+=1: ENDWHILE
IF J%>LEN s$ THEN F%=A%: A%=TOP
NEXT: =F%
