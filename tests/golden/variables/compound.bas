REM Compound assignments and what each target kind stores.
a%=1:a%+=2:a%*=3:a% DIV=2:PRINT a%
a%-=10:a% MOD=3:PRINT a%
a%=12:a% AND=10:a% OR=1:a% EOR=3:PRINT a%
b=5:b/=2:b+=0.25:PRINT b
s$="ab":s$+="cd":PRINT s$
i%=3.7:PRINT i%;:i%=-3.7:PRINT " ";i%;:i%=4294967295:PRINT " ";i%
DIM m 4:?m=300:PRINT ?m
   ON ERROR PRINT ERL;": ";REPORT$:GOTO (ERL+10)
100 a%^=2
110 s$-="x"
120 a%=
130 a% 5
140 s$=1
150 a%="x"
160 i%=2^32
170 @new%=1
180 s$+=STRING$(254,"y")
190 1=2
200 PRINT "done"
