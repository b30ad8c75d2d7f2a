10 REM Procedures do not nest on the native stack: with ten megabytes more
20 REM BASIC stack they recurse far deeper, then end in "No room".
30 HIMEM=HIMEM+10000000
40 ON ERROR PRINT "trapped":END
50 PROCdown(1)
60 DEF PROCdown(N%):LOCAL A$,B:A$="abc":IF N%=200000 THEN PRINT "deep":PROCdown(N%+1) ELSE PROCdown(N%+1)
