REM Escape silences the sound: the waiting note leaves its queue.
ON ERROR PRINT REPORT$;ADVAL(-6):END
SOUND &101,-15,1,1
PRINT ADVAL(-6)
A$=GET$
REPEAT UNTIL FALSE
