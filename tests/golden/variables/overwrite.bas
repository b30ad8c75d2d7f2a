REM LEFT$( MID$( RIGHT$( as statements overwrite characters in place.
a$="abcdef"
MID$(a$,2,3)="XYZW":PRINT a$
RIGHT$(a$,2)="Q":PRINT a$
LEFT$(a$,1)="zz":PRINT a$
MID$(a$,5)="1234567":PRINT a$
MID$(a$,0)="!":PRINT a$
LEFT$(a$,0)="!":PRINT a$
RIGHT$(a$,20)="<>":PRINT a$
DIM b 20:$b="hello"
MID$($b,2,1)="a":PRINT $b
   ON ERROR PRINT ERL;": ";REPORT$:GOTO (ERL+10)
100 LEFT$(x$,1)="a"
110 n=1:LEFT$(n,1)="a"
120 DIM q$(2):LEFT$(q$(),1)="a"
130 LEFT$(a$ 1)="a"
140 LEFT$(a$,1)"a"
150 LEFT$(a$,1)=1
160 PRINT "done"
