REM A function that recurses for ever ends with "No room", which ON ERROR
REM does not trap.
ON ERROR PRINT "trapped":END
PRINT FNdeep(1)
DEF FNdeep(n)=FNdeep(n+1)+1
