REM MOUSE on the headless stand-in: the pointer stays where MOUSE TO puts it
MOUSE x, y, b : PRINT x, y, b
MOUSE TO 100, 200 : MOUSE x, y, b : PRINT x, y, b
ORIGIN 100, 100 : MOUSE x, y, b : PRINT x, y, b
MOUSE ON 1 : PRINT ~@hcsr%
MOUSE OFF : PRINT @hcsr%
MOUSE ON : PRINT ~@hcsr%
MOUSE ON 9 : PRINT ~@hcsr%
ON ERROR PRINT REPORT$;" ";ERR : END
MOUSE a$, y, b
