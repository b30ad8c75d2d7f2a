10 REM A function recursing without end: "No room", not trapped.
20 ON ERROR PRINT "trapped":END
30 PRINT FNdown(1)
40 DEF FNdown(N%):IF N%=10000 THEN PRINT "deep":=FNdown(N%+1)+1 ELSE =FNdown(N%+1)+1
