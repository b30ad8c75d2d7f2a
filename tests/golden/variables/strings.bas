REM String storage: capacity, reuse, growth in place and moving.
REM The descriptor of s$ (the first variable starting with s) is found
REM through the list head for "s" at offset 108+4*(28+18).
s$="0123456789"
e=!(108+4*46):d=e+6
PRINT ?(d+4);" ";?(d+5)
a=!d
s$="x":PRINT ?(d+4);" ";?(d+5);" ";!d=a
s$="01234567890123456789":PRINT ?(d+5);" ";!d=a;" ";!352=a+27
t$="t"
s$=STRING$(40,"y"):PRINT ?(d+5);" ";!d=a
s$="":PRINT LEN s$;" ";?(d+5)
u$=STRING$(255,"z"):PRINT ?(!(108+4*48)+6+5)
