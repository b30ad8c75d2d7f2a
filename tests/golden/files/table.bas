10 REM The channel table: eight file channels, @hfile%(, CLOSE#0, bad
20 REM channel numbers, and the ninth file.
30 OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
40 PRINT "buffers: ";@hfile%(0)=PAGE-4096;" ";DIM(@hfile%(),1)
50 DIM C%(8)
60 FOR I%=1 TO 8:C%(I%)=OPENOUT("f"+STR$I%):NEXT
70 FOR I%=1 TO 8:PRINT ;C%(I%);" ";@hfile%(C%(I%))>2;" ";:NEXT:PRINT
80 CLOSE#C%(3)
90 PRINT "freed: ";@hfile%(C%(3));" ";OPENIN("f1")
100 CLOSE#0
110 FOR I%=1 TO 12:PRINT ;@hfile%(I%);:NEXT:PRINT
120 PRINT "missing: ";OPENIN("nothing");" ";OPENUP("nothing")
130 ON ERROR PRINT REPORT$;" ";ERR:GOTO 150
140 DATA OPENIN "", BGET#0, BGET#13, BGET#-1, EXT#5, EOF#4, PTR#1, BGET#TRUE, end
150 READ N$
160 IF N$="end" GOTO 190
170 PRINT N$;": ";EVAL(N$)
180 GOTO 150
190 ON ERROR OFF
200 FOR I%=1 TO 8:C%(I%)=OPENIN("f"+STR$I%):NEXT
210 PRINT "eight open"
220 C%(0)=OPENIN("f1")
230 PRINT "never"
