10 REM READ: spaces around items, empty items, expressions evaluated at READ
20 REM time, DATA lines found only where DATA comes first, errors in an item
30 REM reported at its DATA line.
40 READ A$,B$,C$:PRINT "[";A$;"][";B$;"][";C$;"]"
50 DATA a , b,"  c  "
60 READ A$,B$:PRINT "[";A$;"][";B$;"]"
70 DATA ,
80 X=4:READ N,M%:PRINT N;" ";M%
90 DATA X*2+1, 7.9
100 READ P$,Q$:PRINT P$;Q$
110 PRINT "x":DATA no
120 DATA PRINT
130 DATA "quo""te"
140 DIM m 10,a(2):READ $m,m?8,a(1):PRINT $m;" ";m?8;" ";a(1)
150 DATA hello,65,-2
160 RESTORE (300+20):READ N$:PRINT N$
170 ON ERROR PRINT REPORT$;" at ";ERL:GOTO (L%+10)
180 L%=180:RESTORE 310:READ N
190 L%=190:RESTORE 320:READ N
200 L%=200:RESTORE 330:READ N$
210 L%=210:RESTORE 340:READ A:PRINT A:READ B
220 L%=220:RESTORE 150:READ a()
230 PRINT "end":END
310 DATA "five"
320 DATA 1/0
330 DATA "unclosed
340 DATA 1;2
