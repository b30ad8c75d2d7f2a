REM String relations and concatenation.
   ON ERROR PRINT "error ";ERR;": ";REPORT$:GOTO 10
10 READ e$:IF e$="end" GOTO 20
   PRINT e$;" -> ";:PRINT ;EVAL(e$)
   GOTO 10
DATA """A""<""B""", """ABC""=""ABC""", """AB""<""ABC""", """a"">""B""", """"">=""""", """B""<>""A"""
DATA """ab""+""cd""+""ef""", """A""+1", "1+""A""", """A""<<1", """A"" AND 1", """A""-1", """A""*2"
DATA """A""=1", "1=""A""", """A"" = = ""A"""
DATA end
20 a$="xyz":b$=a$+a$+"!"+a$
   PRINT b$;" ";LEN(b$)
   long$=STRING$(200,"x")
   ON ERROR PRINT "error ";ERR;": ";REPORT$:END
   c$=long$+long$
