REM A program that rewrites the name in one of its own lines: the line then
REM reads the other variable, as if it had always been written that way.
10 abc=1:abd=2
20 A%=PAGE:REPEAT A%+=1:UNTIL $A%=" abc"
30 FOR I%=1 TO 2:GOSUB 100:A%?3=ASC"d":NEXT
40 END
100 PRINT abc
110 RETURN
