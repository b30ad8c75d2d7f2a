30 A%=A%+1:IF A%<2 THEN RUN "chained.BAS"
20 PRINT "old twenty"
10 REM Run by CHAIN, then by RUN: sorted, the later 20 wins.
40 PRINT "end"
20 PRINT "run ";A%+1
