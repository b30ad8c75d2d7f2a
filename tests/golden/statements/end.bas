10 PRINT "one":END:PRINT "never"
20 PRINT "never"
