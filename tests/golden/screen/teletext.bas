REM Teletext cells read back by their pixels: which of the eight colours
REM each holds (with the count of each where the shape is a block).
MODE 7
VDU 31,0,0:PRINT CHR$129;"RED";CHR$145;CHR$255;"A";CHR$154;CHR$255;CHR$152;"Z"
VDU 31,0,1:PRINT CHR$141;CHR$146;CHR$255;CHR$135;"E";CHR$140;"E"
VDU 31,0,2:PRINT CHR$141;CHR$146;CHR$255;CHR$135;"E";CHR$140;"E"
VDU 31,0,3:PRINT CHR$132;CHR$157;CHR$135;"X";CHR$152;"HIDDEN"
VDU 31,0,4:PRINT CHR$150;CHR$&6A;CHR$158;CHR$129;"x";CHR$147;CHR$&35;CHR$159;CHR$&FF;CHR$156
VDU 31,0,5:PRINT CHR$&E1;"#_`"
VDU 31,0,7
DIM n%(7),res$(40)
k%=0
REPEAT
  READ col%,row%,exact%
  IF col%>=0 res$(k%)=FNcell(col%,row%,exact%):k%+=1
UNTIL col%<0
FOR i%=0 TO k%-1:PRINT res$(i%):NEXT
END
DATA 0,0,1, 1,0,0, 4,0,1, 5,0,1, 7,0,1, 8,0,1, 9,0,1, 10,0,1
DATA 2,1,1, 2,2,1, 4,1,0, 4,2,0, 6,1,0, 6,2,1
DATA 1,3,1, 3,3,0, 5,3,1, 6,3,1
DATA 1,4,1, 2,4,1, 3,4,1, 4,4,0, 6,4,1, 7,4,1, 8,4,1, 9,4,1
DATA 0,5,0, 1,5,0, 2,5,0, 3,5,0
DATA -1,0,0
DEF FNcell(c%,r%,e%)
LOCAL i%,x%,y%,t%,a$
n%()=0
FOR y%=r%*20 TO r%*20+19
  FOR x%=c%*16 TO c%*16+15
    t%=TINT(2*x%,2*(499-y%))
    i%=(t% AND 255)DIV200+2*((t%>>8 AND 255)DIV200)+4*((t%>>16)DIV200)
    n%(i%)+=1
  NEXT
NEXT
a$=STR$c%+","+STR$r%+":"
FOR i%=0 TO 7
  IF n%(i%) THEN a$+=" "+STR$i%: IF e% a$+="="+STR$n%(i%)
NEXT
=a$
