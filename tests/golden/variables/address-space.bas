REM Indirection reaches only the program-visible ranges: the variable block,
REM the committed interpreter memory and nothing else, mapped or not (&400000
REM and &10000 may hold the engine's own code and data).
   base%=PAGE-6144
   ON ERROR PRINT " error ";ERR;": ";REPORT$:GOTO 10
10 READ a$:IF a$="end" GOTO 100
   a%=EVAL(a$):PRINT a$;":";
   b%=?a%:PRINT " ?";:b%=!a%:PRINT " !";:b%=LEN($a%):PRINT " $";
   ?a%=?a%:PRINT " ?=";:!a%=!a%:PRINT " !=";:PRINT
   GOTO 10
DATA 0, 1020, 1021, 1023, 1024, 65535, &10000, &400000
DATA base%, base%+&FFFFC, base%+&FFFFD, base%+&FFFFF, base%+&100000, base%+&10000000
DATA &7FFFFFFC, &7FFFFFFF, &80000000, &FFFFFFFF, -1
DATA end
100 ON ERROR PRINT " error ";ERR;": ";REPORT$:END
   $1021="xy":PRINT "string at the end of the block";
   $1022="xy"
