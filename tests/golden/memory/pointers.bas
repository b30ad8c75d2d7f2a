5 PRINT "before"
10 REM Pointers the engine reads from the variable block, and links and
11 REM descriptors in the heap, written by the program: each is checked
12 REM before it is followed. Case N% writes the word at F% (saved in S%);
13 REM the handler puts it back, and the system-variable list saved above
14 REM HIMEM, and goes on with the next case. An ON ERROR handler that
15 REM cannot be read ends the run.
20 HIMEM=HIMEM-256:K%=HIMEM+16:FOR I%=0 TO 194:K%?I%=?(824+I%):NEXT
30 ON ERROR PRINT N%;": ";REPORT$:!F%=S%:PROCback:GOTO (110+10*N%)
100 N%=0:F%=364:S%=!F%:!F%=1:REPORT:PRINT "|":!F%=S%
110 N%=1:F%=364:S%=!F%:!F%=12345:REPORT
120 N%=2:F%=364:S%=!F%:!F%=HIMEM:PRINT "[";REPORT$;"]":!F%=S%
130 N%=3:F%=376:S%=!F%:!F%=12345:READ A
140 N%=4:F%=376:S%=!F%:!F%=0:READ A
150 N%=5:F%=336:S%=!F%:!F%=12345:INPUT A$
160 N%=6:F%=336:S%=!F%:!F%=12345:ERROR 100,"mine"
170 N%=7:F%=340:S%=!F%:!F%=0:GOTO 30
180 N%=8:F%=340:S%=!F%:!F%=12345:GOTO 30
190 N%=9:F%=340:S%=!F%:!F%=12345:RESTORE
200 N%=10:F%=360:S%=!F%:!F%=12345:PROCx
210 N%=11:F%=324:S%=!F%:!F%=12345678:PRINT FNx
220 N%=12:F%=328:S%=!F%:!F%=12345678:PROCx
230 N%=13:F%=108+4*28:S%=!F%:!F%=12345678:PRINT EVAL("abc")
240 N%=14:F%=0:S%=!F%:FOR I%=824 TO 1018:?I%=255:NEXT:PRINT @vdu%
250 N%=15:F%=0:S%=!F%:FOR I%=824 TO 1018:?I%=255:NEXT:PRINT EVAL("@vdu%")
260 N%=16:F%=356:S%=!F%:!F%=12345:PRINT 1/0
270 N%=17:F%=368:S%=!F%:!F%=12345:PRINT 1/0
280 N%=18:F%=352:S%=!F%:!F%=12345:DIM q 10
290 N%=19:F%=344:S%=!F%:!F%=12345:CLEAR
300 N%=20:F%=0:S%=!F%:LOMEM=LOMEM:DIM a(10):?(LOMEM+1)=1:PRINT EVAL("abc")
310 N%=21:F%=0:S%=!F%:LOMEM=LOMEM:DIM b%(3):b%(1)=7:!(LOMEM+7)=12345:PRINT b%(1)
320 N%=22:F%=0:S%=!F%:LOMEM=LOMEM:c$="abc":!(LOMEM+6)=12345:PRINT c$
330 N%=23:F%=0:S%=!F%:LOMEM=LOMEM:c$="abc":!(LOMEM+6)=12345:c$="x"
340 N%=24:F%=0:S%=!F%:LOMEM=LOMEM:DIM b%(3):b%()=-1:?(LOMEM+11)=2:PRINT SUM(b%())
350 PRINT "after"
360 F%=372:S%=!F%:!F%=12345:PRINT 1/0
370 DEF PROCback:FOR I%=0 TO 194:?(824+I%)=K%?I%:NEXT:ENDPROC
