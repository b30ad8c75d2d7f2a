REM An expression that evaluates itself for ever runs out of machine stack
REM long before memory: it ends with "No room", which ON ERROR cannot trap.
10 ON ERROR PRINT "trapped":END
20 a$="EVAL a$"
30 PRINT EVAL a$
