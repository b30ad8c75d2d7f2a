REM Arrays: subscripts, storage order, whole-array assignment, DIM forms.
DIM a(2,3)
a(2,3)=23:a(0,3)=3:a(1,0)=10
PRINT a(2,3);" ";a(0,3);" ";a(1,0)
DIM i%(3):i%(3)=7:PRINT i%(3)*2;" ";i%(0)
DIM b%(5),c$(2),d(3)
b%()=7:PRINT SUM(b%())
b%()=1,2:PRINT b%(0);" ";b%(1);" ";b%(2);" ";b%(5)
DIM x(2,3),y(1,5):x()=5:x(2,3)=6:y()=x():PRINT y(0,0);" ";y(1,5)
c$()="s":c$(1)="t":PRINT c$(0)+c$(1)+c$(2)
c$()=c$():PRINT c$(1)
d()=1.5,2.5:PRINT SUM d()
PRINT DIM(a());" ";DIM(a(),1);" ";DIM(a(),2);" ";DIM(i%(),1)
REM The heap: an entry, then the descriptor and zeroed elements.
f=!352:DIM z%(3):PRINT !352-f
q%=0:f=!352:DIM q% 10:PRINT !352-f;" ";q%-f;" ";?(q%+10)
   ON ERROR PRINT ERL;": ";REPORT$:GOTO (ERL+10)
100 PRINT a(3,0)
110 PRINT a(-1,0)
120 PRINT a(1)
130 PRINT a(1,1
140 PRINT a()
150 DIM e(-1)
160 DIM a(5)
170 DIM i%(3)
180 u(1)=1
190 u()=1
200 b%()=1,2,3,4,5,6,7
210 b%()=d()
220 DIM s$ 10
230 DIM n%
240 PRINT nodim(1)
250 DIM huge(10000,10000)
260 DIM k 10
270 PRINT "done"
