REM a jump target too big to tokenise
GOTO 70000
