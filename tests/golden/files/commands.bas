10 REM The file commands and their errors: each command of the table runs
20 REM through OSCLI and prints what it raised, if anything.
30 S$=MID$(@cmd$,INSTR(@cmd$," ")+1):OSCLI "CD "+S$
40 F%=OPENOUT "one":PRINT#F%,"first":CLOSE#F%
50 DIM M% 64:$M%="memory text":M%?31=13
60 ON ERROR PRINT " ";REPORT$;" ";ERR:GOTO 80
70 DATA "COPY one two", "COPY one", "REN two three", "REN one three", "RENAME nothing four"
71 DATA "DELETE nothing", "DEL three", "ERA three", "LOCK one", "DELETE one", "SPOOL one"
72 DATA "UNLOCK one", "MKDIR folder", "MD folder", "COPY one folder\inner", "RMDIR folder"
73 DATA "RD missing", "ERA folder\inner", "RD folder", "CD missing", "CHDIR one.ZUB", "RD one.ZUB"
74 DATA "SPOOLON nowhere", "TYPE nowhere", "EXEC nowhere", "DELETE ""unended", "SAVE ""a b"" @ +6"
75 DATA "COPY ""a b"" ""c d""", "TYPE a b", "TYPE c d", "ERA ""c d""", "LOAD nowhere @"
76 DATA SAVE mem @ @, TYPE mem, SAVE mem @, SAVE mem 1000 +B, SAVE mem @ +B x, SAVE mem @ +B
77 DATA LOAD mem #, LOAD mem FFFF, LOCK mem, SAVE mem @ +4, end
80 READ C$
90 IF C$="end" GOTO 130
95 PRINT C$;":";
96 I%=INSTR(C$,"@"):IF I% C$=LEFT$(C$,I%-1)+STR$~M%+MID$(C$,I%+1):GOTO 96
97 I%=INSTR(C$,"#"):IF I% C$=LEFT$(C$,I%-1)+STR$~(M%+20)+MID$(C$,I%+1)
100 OSCLI C$:PRINT " done"
110 GOTO 80
120 REM What is left in the folder, and the memory *LOAD wrote.
130 PRINT $(M%+20)
140 ON ERROR OFF
145 *LOCK one
146 PRINT "locked: ";OPENOUT("one");" ";OPENUP("one");" ";OPENIN("one")
147 CLOSE#0:*UNLOCK one
150 *UNLOCK mem
160 *DELETE mem
170 *DELETE one
180 *DELETE "a b"
190 PRINT OPENIN("one");OPENIN("two");OPENIN("three");OPENIN("mem")
