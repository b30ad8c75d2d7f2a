10 REM With ten megabytes more BASIC stack the native stack of the nested
20 REM function calls runs out first, and that too ends in "No room".
30 HIMEM=HIMEM+10000000
40 ON ERROR PRINT "trapped":END
50 PRINT FNdown(1)
60 DEF FNdown(N):LOCAL A:IF N=50000 THEN PRINT "deep":=FNdown(N+1) ELSE =FNdown(N+1)
