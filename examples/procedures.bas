REM Procedures and functions: parameters, LOCAL variables, results
REM returned with "=", and recursion (a routine that calls itself).
PRINT "Factorials, by a function that calls itself:"
REM A ";" before a number prints it without the padding of a column.
FOR N% = 0 TO 12
  PRINT ;N%; "! = "; FN_factorial(N%)
NEXT
PRINT

PRINT "The first Fibonacci numbers:"
FOR N% = 1 TO 15
  PRINT ;FN_fibonacci(N%); " ";
NEXT
PRINT '

PRINT "Moving a tower of three discs from peg A to peg C:"
Moves% = 0
PROC_hanoi(3, "A", "C", "B")
PRINT "That took "; Moves%; " moves."
PRINT

PRINT "Greatest common divisor of 1071 and 462: "; FN_gcd(1071, 462)
PROC_greet("newcomer")
END

REM N! = N * (N-1)!, and 0! = 1.
DEF FN_factorial(N%)
IF N% <= 1 THEN = 1
= N% * FN_factorial(N% - 1)

REM Each number is the sum of the two before it.
DEF FN_fibonacci(N%)
IF N% <= 2 THEN = 1
= FN_fibonacci(N% - 1) + FN_fibonacci(N% - 2)

REM Euclid's rule: gcd(A, B) = gcd(B, A MOD B).
DEF FN_gcd(A%, B%)
IF B% = 0 THEN = A%
= FN_gcd(B%, A% MOD B%)

REM Move D% discs from peg F$ to peg T$, using peg V$ on the way:
REM first the D%-1 above it out of the way, then the largest, then the
REM D%-1 back on top. Moves% is not LOCAL, so every call counts into it.
DEF PROC_hanoi(D%, F$, T$, V$)
IF D% = 0 THEN ENDPROC
PROC_hanoi(D% - 1, F$, V$, T$)
Moves% += 1
PRINT "  disc "; D%; " from "; F$; " to "; T$
PROC_hanoi(D% - 1, V$, T$, F$)
ENDPROC

REM LOCAL makes a variable of the procedure's own, gone when it ends.
DEF PROC_greet(Name$)
LOCAL Line$
Line$ = "Welcome, " + Name$ + "!"
PRINT Line$
PRINT STRING$(LEN(Line$), "=")
ENDPROC
