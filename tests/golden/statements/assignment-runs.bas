10 REM Assignments served by their records run one into the next, as the
11 REM statement loop would run them: across colons and lines, traced line
12 REM by line, into an error with its line, and up to other statements.
20 DIM V(3)
30 A=0:B=0:C=0:K%=1
40 FOR I%=1 TO 3
50 A=A+1.5:B=A*2
60 C=B-A
70 D=C:E=D
80 IF I%=2 THEN F=A:G=B ELSE F=-A:G=-B
90 PRINT A;" ";B;" ";C;" ";D;" ";E;" ";F;" ";G
100 NEXT
110 TRACE ON
120 FOR I%=1 TO 2
130 A=A+1
140 B=A:C=B
150 NEXT
160 TRACE OFF
170 PRINT A;" ";B;" ";C
180 ON ERROR PRINT "Error ";ERR;" at line ";ERL;": ";A;" ";B;" ";C:GOTO 250
190 FOR I%=1 TO 3
200 K%=K%+1
210 A=I%*2:B=A+1
220 C=V(K%)+B
230 NEXT
250 ON ERROR OFF
260 FOR I%=1 TO 2:A=I%:B=A/0.5
270 C=B:D=C/(I%-2)
280 NEXT
