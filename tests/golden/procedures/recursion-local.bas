10 REM A function with LOCALs recursing without end: "No room".
20 ON ERROR PRINT "trapped":END
30 PRINT FNdown(1)
40 DEF FNdown(N):LOCAL A,B%,C$:C$=STRING$(20,"x"):IF N=5000 THEN PRINT "deep":=FNdown(N+1) ELSE =FNdown(N+1)
