10 REM ON ERROR LOCAL inside functions and procedures: an error is trapped
20 REM by the innermost one set by the call it happens in or an outer call;
30 REM ENDPROC and "=" restore the handler of the caller.
40 ON ERROR PRINT "global: ";REPORT$:GOTO 110
50 PRINT FNsafe(0);" ";FNsafe(4)
60 PROCp:PRINT "after p"
70 PRINT FNouter
80 PRINT FNsafe(FNsafe(0))
90 PROCinner
100 X=1/0
110 PRINT "end"
120 END
1000 DEF FNsafe(D)
1010 ON ERROR LOCAL PRINT "safe: ";REPORT$:=-1
1020 =8/D
1030 DEF PROCp
1040 ON ERROR LOCAL PRINT "p: ";REPORT$:ENDPROC
1050 ERROR 99,"boom"
1060 ENDPROC
1070 DEF FNouter
1080 ON ERROR LOCAL PRINT "outer: ";REPORT$;" at ";ERL:=7
1090 =FNinner+1
1100 DEF FNinner=1/0
1110 DEF PROCinner
1120 PRINT FNsafe(2)
1130 ENDPROC
