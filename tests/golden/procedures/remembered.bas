10 REM What calls learn is forgotten when it changes: a call made after a
20 REM parameter's name has changed in the text uses the new name, LOCAL
30 REM frames saved from the text put it back so that it reads as before,
35 REM and CLEAR makes the parameters new variables.
40 A%=PAGE:WHILE !A%<>&254E2870:A%=A%+1:ENDWHILE
50 FOR I%=1 TO 2:PROCp(I%):PRINT N%;" ";M%:A%?2=ASC"M":NEXT
60 B%=PAGE:WHILE !B%<>&31313131:B%=B%+1:ENDWHILE
70 C%=PAGE:WHILE !C%<>&37373737:C%=C%+1:ENDWHILE
80 PROCshow:PROCt:PROCshow:PROCu:PROCshow
90 Z=1:PROCr(1):CLEAR:Y=7:Z=9:PROCr(2)
100 END
1000 DEF PROCp(N%):PRINT "in ";N%;" ";M%:ENDPROC
1010 DEF PROCshow:PRINT 1111;" ";7777:ENDPROC
1020 DEF PROCt
1030 LOCAL !B%
1040 !B%=&32323232:PROCshow
1050 ENDPROC
1060 DEF PROCu
1070 LOCAL ?C%
1080 ?C%=ASC"8":PROCshow
1090 ENDPROC
1100 DEF PROCr(R):PRINT R;" ";Z:ENDPROC
