REM MODE 7 redrawn from the character map after scrolling, clearing and
REM overwriting: the colours of a cell are counted from its pixels.
MODE 7
VDU 31,0,24:PRINT CHR$129;"R";CHR$145;CHR$255;
a$=FNcell(3,24)
PRINT
b$=FNcell(3,23)+FNcell(3,24)
VDU 31,0,0:PRINT CHR$129;"AB";CHR$136;"F";
c$=FNcell(1,0)
VDU 31,0,0,32
d$=FNcell(1,0)
REM A text viewport of rows 10 to 12 scrolls on its own.
VDU 28,0,12,39,10,31,0,2:PRINT CHR$146;CHR$255;CHR$255;
PRINT:PRINT
e$=FNcell(1,10)+FNcell(1,12)+FNcell(3,23)
CLS
f$=FNcell(1,10)+FNcell(3,23)
VDU 26:CLS
g$=FNcell(3,23)
PRINT a$'b$'c$'d$'e$'f$'g$
END
REM The colours of cell (c%, r%) with their pixel counts, in order.
DEF FNcell(c%,r%)
LOCAL i%,x%,y%,t%,a$
DIM n% 31:FOR i%=0 TO 7:n%!(4*i%)=0:NEXT
FOR y%=r%*20 TO r%*20+19
  FOR x%=c%*16 TO c%*16+15
    t%=TINT(2*x%,2*(499-y%))
    i%=(t% AND 255)DIV200+2*((t%>>8 AND 255)DIV200)+4*((t%>>16)DIV200)
    n%!(4*i%)+=1
  NEXT
NEXT
a$="["
FOR i%=0 TO 7
  IF n%!(4*i%) THEN a$+=" "+STR$i%+"="+STR$n%!(4*i%)
NEXT
=a$+" ]"
