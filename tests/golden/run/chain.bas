10 REM CHAIN loads a program (a source is tokenised) and runs it; static
20 REM variables survive, the rest is cleared.
30 A%=42:B=1
40 CHAIN "chained.BAS"
50 PRINT "never"
