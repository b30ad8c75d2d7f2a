REM Escape stops machine code that never returns: JMP to itself
DIM code% 4
?code%=&EB : code%?1=&FE
ON ERROR PRINT REPORT$;" at line ";ERL : END
PRINT "looping"
10 CALL code%+0*GET
PRINT "not reached"
