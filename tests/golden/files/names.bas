10 REM File names: the default extension on the last component only, a
20 REM final dot, backslashes between folders, names matched without regard
30 REM to case when reading, bar escapes, and names too long.
40 S$=MID$(@cmd$,INSTR(@cmd$," ")+1):OSCLI "CD "+S$
50 *MKDIR dir.x
60 *MKDIR Sub
70 DATA DATA, plain., dir.x\inner, dir.x/slash, Sub\Deep, x||y, " spaced", end
80 READ N$
90 IF N$="end" GOTO 130
100 F%=OPENOUT(N$):PRINT#F%,N$:CLOSE#F%
110 GOTO 80
120 REM Each file is found again under another case.
130 DATA data, PLAIN., plain, DIR.X\INNER.zub, Dir.X\Slash.ZUB, sub/deep, X||Y, SPACED, end
140 READ N$
150 IF N$="end" GOTO 190
160 F%=OPENIN(N$):IF F%=0 THEN PRINT N$;" -> 0":GOTO 140
170 INPUT#F%,A$:CLOSE#F%:PRINT N$;" -> ";A$
180 GOTO 140
190 PROCdir("*.*"):PROCdir("dir.x\*.*"):PROCdir("Sub\")
220 ON ERROR PRINT REPORT$;" ";ERR:END
230 F%=OPENOUT(STRING$(251,"a"))
240 PRINT "251: ";F%:CLOSE#F%
250 F%=OPENOUT(STRING$(252,"a"))
260 END
270 REM Lists P$ with *DIR into a file, through *OUTPUT, and prints the
280 REM listing with the scratch folder's name left out of its heading.
290 DEF PROCdir(P$)
300 LOCAL F%,L$,X%
310 F%=OPENOUT "zz.lst"
320 OSCLI "OUTPUT "+STR$F%
330 OSCLI "DIR "+P$
340 *OUTPUT 0
350 PTR#F%=0:L$=GET$#F%:X%=BGET#F%
360 PRINT "Directory of ";MID$(L$,LEN(S$)+15)
370 REPEAT VDU BGET#F%:UNTIL EOF#F%
380 CLOSE#F%
390 ENDPROC
