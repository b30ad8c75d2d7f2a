10 REM Every byte B% of the variable block in turn is set to 255 and then
11 REM to 128, statements that follow the block's pointers run one by one
12 REM (T%), and the byte is put back. Whatever the byte, each ends with an
13 REM error, caught here, or normally; the engine never dies. Not swept:
14 REM this loop's own B% O% T% V% and K%, the free pointer (the room
15 REM check's "No room" cannot be trapped), the ON ERROR handler that
16 REM catches the errors, the event handlers (they fire on the timer) and
17 REM the host flags (quit and Escape are requests, not pointers). The
18 REM variables are made afresh for each byte: a damaged list head may
19 REM have let a definition be linked over another variable's bytes.
20 DIM a(5):s$="abc":X=0:X$="":K%=11
30 ON ERROR ?B%=O%:T%+=1:IF T%<K% THEN 130 ELSE 160
100 B%=0:V%=0
110 IF FNskip(B%) THEN 190
120 CLEAR:DIM a(5):s$="abc":X=0:X$="":O%=?B%:T%=0
130 ?B%=255-127*V%:ON T%+1 GOTO 201,202,203,204,205,206,207,208,209,210,211
150 ?B%=O%:T%+=1:IF T%<K% THEN 130
160 V%+=1:IF V%<2 THEN 120
170 V%=0
190 B%+=1:IF B%<1024 THEN 110
195 GOTO 300
201 X$=REPORT$:GOTO 150
202 RESTORE:READ X:GOTO 150
203 GOSUB 290:GOTO 150
204 PROCp:GOTO 150
205 X=EVAL("FNf"):GOTO 150
206 X=EVAL("abc"):GOTO 150
207 X=EVAL("@vdu%"):GOTO 150
208 X=a(3):a(2)=X+1:GOTO 150
209 X$=s$:s$=X$+"y":s$=LEFT$(s$,3):GOTO 150
210 ERROR 100,"mine"
211 RESTORE 400:READ X:X=EVAL("X")+SUM(a()):GOTO 150
290 RETURN
300 ON ERROR OFF:REM The program and its variables still work.
310 PRINT "swept"
320 RESTORE:READ X:PRINT X;" ";s$;" ";FNf;" ";EVAL("@vdu%")=@vdu%:PROCp
330 END
400 DATA 7
410 DEF PROCp:X$=STR$(X):ENDPROC
420 DEF FNf=3
430 DEF FNskip(B%)
440 IF B%>=8 AND B%<12 OR B%>=60 AND B%<64 OR B%>=80 AND B%<92 OR B%>=44 AND B%<48 THEN =TRUE
450 IF B%>=352 AND B%<356 OR B%>=372 AND B%<376 OR B%>=388 AND B%<408 OR B%=1019 THEN =TRUE
460 =FALSE
