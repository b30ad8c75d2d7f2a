REM Keys from standard input: LF gives 13, bytes above 127 are codes,
REM and ESC is the Escape key.
*KEY 2 "hi|M"
REPEAT
  A=GET:PRINT A
UNTIL FALSE
