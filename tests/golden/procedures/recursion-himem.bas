10 REM With ten megabytes more BASIC stack nested function calls go far
20 REM deeper than the first megabyte allows, as procedure calls do, until
30 REM the BASIC stack runs out: "No room".
40 HIMEM=HIMEM+10000000
50 ON ERROR PRINT "trapped":END
60 PRINT FNdown(1)
70 DEF FNdown(N):LOCAL A:IF N=200000 THEN PRINT "deep":=FNdown(N+1) ELSE =FNdown(N+1)
