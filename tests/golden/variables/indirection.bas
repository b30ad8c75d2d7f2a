REM The indirection operators on a reserved block.
DIM blk% 15
PRINT ?blk%;" ";!blk%;" ";blk%!12
!blk%=&11223344
n%=blk%+1:PRINT ~?blk%;" ";~blk%?1;" ";~blk%!2;" ";~n%?2
$blk%="hi":PRINT $blk%;" ";blk%?2
blk%?1=ASC"o":PRINT $blk%
$(blk%+4)="bye"+CHR$13+"no":PRINT $(blk%+4)
n=blk%:n?0=65:n!1=0:PRINT $n
a$="str":PRINT a$?1
   ON ERROR PRINT "error ";ERR;": ";REPORT$;" at ";ERL:GOTO (ERL+10)
100 PRINT ?1024
110 PRINT !65535
120 ?1017=5:PRINT ?1017
130 !1022=0
140 PRINT "done"
