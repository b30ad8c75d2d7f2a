10 REM A function with LOCALs recursing without end: "No room".
20 ON ERROR PRINT "trapped":END
30 PRINT FNdown(1)
40 DEF FNdown(N)
50 LOCAL A,B%,C$
60 C$=STRING$(20,"x")
70 IF N=5000 THEN PRINT "deep"
80 =FNdown(N+1)+1
