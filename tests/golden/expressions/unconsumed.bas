REM What the evaluator leaves for the statement: an expression ends at the
REM first byte that cannot continue it, and the statement reports the rest.
10 x=1<2
20 PRINT x
30 y=1<2=3
