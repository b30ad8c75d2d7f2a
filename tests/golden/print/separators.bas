REM The print list state: the hexadecimal flag and the field width last
REM until ";" or ",", TAB in 8 bits, fields with a zero width, WIDTH
REM counting the spaces PRINT makes, and ELSE ending a PRINT statement.
PRINT ~10'20
PRINT ;1,2
PRINT "abc",
PRINT 1;
PRINT 2
PRINT 12345678901;"|"
PRINT "ab";TAB(2);"c";TAB(1);"d"
PRINT TAB(259);"x"
PRINT "ab"'"c";COUNT
PRINT ;
PRINT "after empty"
PRINT SPC(1+1);"two"
@%=0:PRINT 1,2,"x":@%=&90A
@%=&905:PRINT 3,4;5:@%=&90A
IF 1 THEN PRINT "then"; ELSE PRINT "else"
PRINT " joined"
WIDTH 8
PRINT "abc";TAB(6);"defg"
PRINT 1
WIDTH 0
PRINT "end"
