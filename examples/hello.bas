REM A first program: a greeting and a small table.
PRINT "Hello from ZUB BASIC"
PRINT
FOR N% = 1 TO 10
  PRINT N%, N% * N%, N% ^ 3
NEXT
PRINT
PRINT "Press Escape to close the window."
END
