30 DEF FNsum=10+20
25 DEF PROCsorted:PRINT "sorted: the DEF of 25 is after that of 15":ENDPROC
10 DEF PROCreplaced:PRINT "replaced":ENDPROC
20 DEF PROCdeleted:PRINT "deleted":ENDPROC
15 DEF PROCsorted:PRINT "unsorted":ENDPROC
10 DEF PROCnew:PRINT "new":ENDPROC
20
