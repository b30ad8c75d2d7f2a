REM The string and conversion functions.
   ON ERROR PRINT "error ";ERR;": ";REPORT$:GOTO 10
   a$="abcdef"
10 READ e$:IF e$="end" END
   PRINT e$;" -> [";:PRINT ;EVAL(e$);"]"
   GOTO 10
DATA "LEFT$(a$,2)", "LEFT$(a$,256)", "LEFT$(a$,257)", "LEFT$(a$,9)", "RIGHT$(a$,2)", "RIGHT$(a$,0)"
DATA "MID$(a$,0,2)", "MID$(a$,6,5)", "MID$(a$,7)", "MID$(a$,3)", "MID$(a$,2,3)", "CHR$(321)"
DATA "CHR$65+CHR$66", "STRING$(3,""ab"")", "STRING$(256,""a"")", "LEN STRING$(127,""ab"")"
DATA "STRING$(128,""ab"")", "INSTR(""abcabc"",""c"",4)", "INSTR(""abcabc"","""")", "INSTR(""abc"",""c"",4)"
DATA "INSTR(a$,""cd"")", "ASC""""", "ASC a$", "LEN a$", "LEN""""", "VAL""  -12xyz""", "VAL""&FF""", "VAL""1E3"""
DATA "STR$~255", "STR$ ~ -1", "STR$(1/3)", "STR$ 12", "EVAL""1+2*3""", "EVAL(""a$+""""!"""""")"
DATA "LEFT$(a$ 1)", "LEFT$(a$,1", "MID$(a$+a$,LEN(STR$(1234)),3)"
DATA end
