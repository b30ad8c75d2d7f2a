REM Numbers: whole numbers (names ending in %) and real numbers (names
REM without), arithmetic, the maths functions, and how PRINT lays
REM numbers out.
A% = 17
B% = 5
PRINT "Whole numbers: A% = "; A%; ", B% = "; B%
PRINT "  A% + B% = "; A% + B%; ",  A% - B% = "; A% - B%; ",  A% * B% = "; A% * B%
PRINT "  A% / B% = "; A% / B%; " (division gives a real number)"
PRINT "  A% DIV B% = "; A% DIV B%; " remainder A% MOD B% = "; A% MOD B%
PRINT "  2 ^ 10 = "; 2 ^ 10
PRINT

REM Reals carry about nine significant digits.
PRINT "PI = "; PI
PRINT "The square root of 2 is "; SQR(2)
PRINT "e, the base of natural logarithms, is "; EXP(1)
PRINT "SIN(30 degrees) = "; SIN(RAD(30))
PRINT "INT(-3.7) = "; INT(-3.7); ", ABS(-3.7) = "; ABS(-3.7); ", SGN(-3.7) = "; SGN(-3.7)
PRINT "1E6 * 1E6 = "; 1E6 * 1E6
PRINT "&FF (hexadecimal) = "; &FF; ", 255 as hexadecimal: "; ~255
PRINT

REM A comma moves to the next column of 10 characters; the numbers in
REM a column end at its right edge. @% sets how numbers are printed:
REM &2030A is fixed-point (the 2) with 3 decimals (the 03) in columns
REM of 10 (the 0A); &90A is the usual 9 significant digits.
PRINT "N", "N squared", "N cubed", "square root"
@% = &2030A
FOR N% = 1 TO 6
  PRINT N%, N% ^ 2, N% ^ 3, SQR(N%)
NEXT
@% = &90A
PRINT

REM The primes below 100, by the sieve of Eratosthenes: cross out the
REM multiples of each number that is not yet crossed out.
DIM Crossed%(100)
PRINT "Primes below 100:"
FOR N% = 2 TO 99
  IF Crossed%(N%) = 0 THEN
    PRINT ;N%; " ";
    REM WHILE tests before its first turn (a FOR loop always runs once).
    M% = N% * N%
    WHILE M% < 100
      Crossed%(M%) = 1
      M% += N%
    ENDWHILE
  ENDIF
NEXT
PRINT
PRINT

REM RND(6) is a whole number from 1 to 6, different on every run.
PRINT "Ten throws of a die: ";
FOR T% = 1 TO 10
  PRINT ;RND(6); " ";
NEXT
PRINT
END
