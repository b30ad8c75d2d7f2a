10 REM *PLAY: a short MIDI file written here plays, @midi% shows it, it
20 REM ends by itself or with SOUND OFF; missing and bad files fail.
30 S$=MID$(@cmd$,INSTR(@cmd$," ")+1):OSCLI "CD "+S$
40 REM A note of an eighth of a second, a file cut short, text.
50 DATA tune.mid, 37, &4D,&54,&68,&64,0,0,0,6,0,0,0,1,0,96
60 DATA &4D,&54,&72,&6B,0,0,0,15,0,&C0,0,0,&90,60,100,24,&80,60,0,0,&FF,&2F,0
70 DATA short.MID, 26, &4D,&54,&68,&64,0,0,0,6,0,0,0,1,0,96
80 DATA &4D,&54,&72,&6B,0,0,0,16,0,&90,60,100
90 DATA text.mid, 4, 65,66,67,13
100 FOR I%=1 TO 3:READ N$,L%:F%=OPENOUT N$
110 FOR J%=1 TO L%:READ B%:BPUT#F%,B%:NEXT:CLOSE#F%:NEXT
120 OSCLI "MKDIR folder.mid"
130 ON ERROR PRINT " ";ERR;" ";REPORT$:GOTO 160
140 DATA nothing, nothing.mid, short, TEXT, folder, tune, tune, "", """tune", end
150 REM The second tune finds the first still playing.
160 READ C$:IF C$="end" GOTO 200
170 PRINT "*PLAY ";C$;":";:OSCLI "PLAY "+C$:PRINT " @midi%=";@midi%
180 GOTO 160
200 ON ERROR OFF
210 T%=TIME:REPEAT UNTIL @midi%=0 OR TIME-T%>300
220 PRINT "ended by itself: ";@midi%=0
230 *PLAY TUNE
240 PRINT "playing: ";@midi%<>0
250 SOUND OFF
260 PRINT "after SOUND OFF: ";@midi%
