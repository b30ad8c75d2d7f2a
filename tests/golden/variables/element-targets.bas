REM Compound assignment through array elements and indirection, integer
REM targets truncating and wrapping, A%( as an array apart from A%, and
REM names that only share a beginning.
DIM c%(2),q$(1),m 8
c%(1)=5:c%(1)+=3:c%(1)*=2:PRINT c%(1)
q$(1)="a":q$(1)+="bc":PRINT q$(1)
!m=10:!m+=5:PRINT !m
?m=250:?m+=10:PRINT ?m
m!4=1:m!4-=2:PRINT m!4;" ";m?7
r=7:r DIV=2:PRINT r;:r MOD=2:PRINT " ";r;:r=2.5:r AND=3:PRINT " ";r
x%=7:x%/=2:PRINT x%;:x%=2147483647:x%+=1:PRINT " ";~x%
DIM A%(2):A%(1)=5:A%=9:PRINT A%(1);" ";A%
ab=1:abc=2:a=3:PRINT a;" ";ab;" ";abc
ON ERROR PRINT REPORT$:END
PRINT abcd
