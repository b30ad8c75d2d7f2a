10 REM Star commands: comments, abbreviations, OSCLI, external programs.
20 *| a comment
30 *
40 *  fx 15
50 *FX21,0
60 OSCLI "TV"
70 *LOWERCASE ON
80 PRINT &ff
90 *LOW. OFF
100 ON ERROR PRINT ERR;" ";REPORT$:GOTO (L%+10)
110 L%=110:PRINT &ff
120 L%=120:*RUN echo external program
130 L%=130:OSCLI "RUN echo through OSCLI"
140 L%=140:*KEY 24 x
150 L%=150:*KEY 1 "abc
160 L%=160:*KEY 2 "|!|A|M||"
170 L%=170:*no-such-command-here
180 L%=180:*CD /no/such/directory
190 L%=190:OSCLI 5
200 L%=200:*/echo slash runs a program
205 L%=205:OSCLI "*echo a leading star runs a program"
210 PRINT "end"
