10 PRINT "one"
20 STOP
30 PRINT "never"
