10 REM An installed source is sorted, a later line replaces an earlier one
20 REM and a bare number deletes one; a source with numbers out of order
30 REM among unnumbered lines is a bad library.
40 ON ERROR PRINT REPORT$:GOTO R%
50 INSTALL "typed.BAS"
60 PROCsorted:PROCnew:PRINT FNsum
70 R%=80:PROCreplaced
80 R%=90:PROCdeleted
90 R%=100:INSTALL "mixed.BAS"
100 END
