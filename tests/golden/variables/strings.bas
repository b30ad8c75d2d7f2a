REM String storage: capacity, reuse, growth in place and moving. The
REM descriptor of s$ (the first variable starting with s) is found through
REM the list head for "s" at offset 108+4*(28+18); static integers keep the
REM heap free of anything else.
s$="0123456789"
E%=!(108+4*46):D%=E%+6
PRINT ?(D%+4);" ";?(D%+5)
A%=!D%
s$="x":PRINT ?(D%+4);" ";?(D%+5);" ";!D%=A%
s$="01234567890123456789":PRINT ?(D%+5);" ";!D%=A%;" ";!352=A%+27
t$="t"
s$=STRING$(40,"y"):PRINT ?(D%+5);" ";!D%=A%
s$="":PRINT LEN s$;" ";?(D%+5)
u$=STRING$(255,"z"):PRINT ?(!(108+4*48)+6+5)
