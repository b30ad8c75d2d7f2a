10 REM A procedure recursing without end runs out of BASIC stack: "No room",
20 REM which ON ERROR cannot trap.
30 ON ERROR PRINT "trapped":END
40 PROCdown(1)
50 DEF PROCdown(N%):IF N%=10000 THEN PRINT "deep":PROCdown(N%+1) ELSE PROCdown(N%+1)
