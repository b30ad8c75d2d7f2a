REM Bitmap images of each depth built in memory, drawn with *MDISPLAY at
REM their own size and stretched, read back with TINT; *SCREENSAVE then
REM *DISPLAY of the saved file; a missing, a truncated and a lying file.
DIM b% 4000
W%=4:H%=3
FOR k%=0 TO 6
  READ bits%,td%
  PROCbuild(bits%,W%,H%,td%)
  OSCLI "MDISPLAY "+STR$~b%+" 100,100"
  OSCLI "MDISPLAY "+STR$~b%+" 300,100,16,12"
  bad%=0:bads%=0
  FOR j%=0 TO H%-1:FOR i%=0 TO W%-1
    IF TINT(100+2*i%,100+2*j%)<>FNexpect(bits%,i%,j%) bad%+=1
    IF TINT(300+4*i%,100+4*j%)<>FNexpect(bits%,i%,j%) bads%+=1
    IF TINT(302+4*i%,102+4*j%)<>FNexpect(bits%,i%,j%) bads%+=1
  NEXT:NEXT
  PRINT bits%;" bits";:IF td% PRINT " top-down";
  PRINT ": ";~TINT(100,100);" ";~TINT(106,104);" wrong ";bad%;" stretched wrong ";bads%
NEXT
DATA 1,0, 4,0, 8,0, 16,0, 24,0, 32,0, 24,1

REM The screen saved and drawn back elsewhere.
REM The scratch folder is this run's own, so parallel runs cannot meet.
f$=MID$(@cmd$,INSTR(@cmd$," ")+1)+"/saved"
GCOL 1:RECTANGLE FILL 0,0,40,30
GCOL 2:RECTANGLE FILL 40,0,24,48
GCOL 4:LINE 0,47,63,0
OSCLI "SCREENSAVE "+f$+" 0,0,64,48"
OSCLI "DISPLAY "+f$+" 400,400"
bad%=0
FOR y%=0 TO 46 STEP 2:FOR x%=0 TO 62 STEP 2
  IF TINT(x%,y%)<>TINT(400+x%,400+y%) bad%+=1
NEXT:NEXT
PRINT "saved and drawn back: wrong ";bad%;" of 768"
REM Stretched to twice its size.
OSCLI "DISPLAY "+f$+".bmp 600,300,128,96"
bad%=0
FOR y%=0 TO 46 STEP 2:FOR x%=0 TO 62 STEP 2
  IF TINT(x%,y%)<>TINT(600+2*x%,300+2*y%) bad%+=1
NEXT:NEXT
PRINT "stretched: wrong ";bad%

REM A truncated file draws its first rows; a lying header draws nothing
REM beyond the data.
OSCLI "truncate -s 1000 "+f$+".bmp"
CLG
OSCLI "DISPLAY "+f$+" 0,0"
PRINT "truncated: ";~TINT(2,2);" ";~TINT(2,14);" ";~TINT(60,14);" ";~TINT(2,16)
PROCbuild(24,W%,H%,0)
b%!18=&7FFFFFFF:b%!22=-&7FFFFFFF
OSCLI "MDISPLAY "+STR$~b%+" 0,0"
b%!18=100000:b%!22=100000:b%!10=&7FFFFFF0
OSCLI "MDISPLAY "+STR$~b%+" 0,0"
PRINT "lying headers drawn"
OSCLI "rm -f "+f$+".bmp"
ON ERROR PRINT ERR;" ";REPORT$:END
OSCLI "DISPLAY "+f$
END

DEF FNexpect(bits%,i%,j%)
LOCAL v%
IF bits%=16 THEN v%=FNp16(i%,j%):=((v%>>10 AND 31)*8+(v%>>12 AND 7))+((v%>>5 AND 31)*8+(v%>>7 AND 7))*256+((v% AND 31)*8+(v%>>2 AND 7))*65536
IF bits%>16 =(i%*60+10)+(j%*80+5)*256+200*65536
v%=FNindex(bits%,i%,j%)
=(v%*8+7)+(255-v%)*256+(v%*4 AND 255)*65536

DEF FNindex(bits%,i%,j%)=(i%*5+j%*3) MOD (2^bits%)
DEF FNp16(i%,j%)=i%*1000+j%*7777

DEF PROCbuild(bits%,w%,h%,td%)
LOCAL row%,table%,off%,i%,j%,y%,p%,v%
row%=(w%*bits%+31)DIV32*4
IF bits%<=8 table%=4*2^bits% ELSE table%=0
off%=54+table%
?b%=ASC"B":b%?1=ASC"M":b%!2=off%+row%*h%:b%!6=0:b%!10=off%
b%!14=40:b%!18=w%:IF td% b%!22=-h% ELSE b%!22=h%
b%!26=1+(bits%<<16):b%!30=0:b%!34=row%*h%:b%!38=0:b%!42=0:b%!46=0:b%!50=0
FOR i%=0 TO table% DIV 4-1
  b%!(54+4*i%)=(i%*4 AND 255)+(255-i%)*256+(i%*8+7)*65536
NEXT
FOR j%=0 TO h%-1
  IF td% y%=h%-1-j% ELSE y%=j%
  p%=b%+off%+y%*row%
  FOR i%=0 TO row%-1:p%?i%=0:NEXT
  FOR i%=0 TO w%-1
    CASE bits% OF
      WHEN 1,4: v%=FNindex(bits%,i%,j%):p%?(i%*bits%DIV8)=p%?(i%*bits%DIV8) OR v%<<(8-bits%-(i%*bits% MOD 8))
      WHEN 8: p%?i%=FNindex(8,i%,j%)
      WHEN 16: v%=FNp16(i%,j%):p%?(2*i%)=v% AND 255:p%?(2*i%+1)=v%>>8
      OTHERWISE: v%=bits%DIV8*i%:p%?v%=200:p%?(v%+1)=j%*80+5:p%?(v%+2)=i%*60+10
    ENDCASE
  NEXT
NEXT
ENDPROC
