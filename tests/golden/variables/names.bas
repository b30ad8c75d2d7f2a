REM Names: suffixes, case and arrays make different variables; the static
REM integers live at the start of the variable block.
abc=1:abc%=2:abc$="three":DIM abc(2):abc(1)=4:Abc=5
PRINT abc;" ";abc%;" ";abc$;" ";abc(1);" ";Abc
a_b`c@1=6:PRINT a_b`c@1
A%=1:PRINT !4;" ";?4
!8=99:PRINT B%
Z%=-1:PRINT ~!104
?0=7:PRINT ~!0
@%=&90A
PRINT !340=PAGE;" ";!344=TOP;" ";!348=LOMEM;" ";!356=HIMEM
PRINT ~@vdu%;" ";@%
REM CLEAR keeps the static integers and forgets the rest.
CLEAR
PRINT A%;" ";B%;" ";Z%
ON ERROR PRINT "error ";ERR;": ";REPORT$:END
PRINT abc
