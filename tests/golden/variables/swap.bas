REM SWAP exchanges values of the same kind only.
a=1:b=2.5:SWAP a,b:PRINT a;" ";b
a%=3:b%=4:SWAP a%,b%:PRINT a%;" ";b%
s$="one":t$="two":SWAP s$,t$:PRINT s$;" ";t$
DIM x(2),y(5):x(2)=7:y(5)=9:SWAP x(),y():PRINT x(5);" ";y(2)
DIM m 20:$m="left":$(m+10)="right":SWAP $m,$(m+10):PRINT $m;" ";$(m+10)
?m=1:m?1=2:SWAP ?m,m?1:PRINT ?m;" ";m?1
SWAP x(5),a:PRINT x(5);" ";a
   ON ERROR PRINT ERL;": ";REPORT$:GOTO (ERL+10)
100 SWAP a,a%
110 SWAP a,nosuch
120 SWAP a b
130 SWAP s$,a
140 PRINT "done"
