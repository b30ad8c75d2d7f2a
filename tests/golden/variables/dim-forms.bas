10 REM DIM: a buffer of n+1 bytes after the new entry, real bounds and
20 REM subscripts truncated, three dimensions stored last subscript fastest.
30 F%=!352:DIM x -1:PRINT x-F%;" ";!352-F%
40 F%=!352:DIM yy 3:PRINT yy-F%;" ";!352-F%;" ";!yy
50 DIM a(2.9):a(2.9)=5:PRINT a(2);" ";DIM(a(),1)
60 DIM t(1,2,3),u(23):t(0,1,0)=1:t(1,0,2)=2:t(1,2,3)=3:u()=t()
70 PRINT u(4);" ";u(14);" ";u(23);" ";SUM(u())
80 DIM p(1,1):p()=1,2,3:PRINT p(0,0);p(0,1);p(1,0);p(1,1)
90 ON ERROR PRINT REPORT$;" at ";ERL:GOTO (ERL+10)
100 DIM y -2
110 DIM t(2)
120 PRINT "end"
