10 PRINT "start"
20 CHAIN "no-such-program"
