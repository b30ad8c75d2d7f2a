10 PRINT "start"
20 RUN "bad.dat"
