10 REM Printer commands that fail, each with its error
20 ON ERROR PRINT ERR;" ";REPORT$:GOTO 40
30 READ c$:IF c$<>"" OSCLI c$:PRINT "no error: ";c$:GOTO 30
40 IF c$<>"" GOTO 30
50 DATA "PRINTER nosuchprinter","PRINTER","PRINTER ""unterminated","PRINTER """""
60 DATA "PRINTERFONT","PRINTERFONT nosuchfamilyatall,12","PR.","PRINTER.","PRINTERFONT """""
70 DATA "MARGINS 20,20,20,20",""
80 ON ERROR OFF
90 *PRINTER no-such-printer
