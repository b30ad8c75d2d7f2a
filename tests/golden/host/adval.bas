REM ADVAL: no joystick reads 0; the keyboard queue's free places; no sound
PRINT ADVAL(0);" ";ADVAL(1);" ";ADVAL(2);" ";ADVAL(3);" ";ADVAL(4)
T% = TIME : REPEAT UNTIL INKEY(0) <> -1 OR TIME > T% + 500
T% = TIME : REPEAT UNTIL ADVAL(-1) = 253 OR TIME > T% + 500
PRINT "two keys waiting: ";ADVAL(-1);" ";ADVAL(-2);" ";ADVAL(-4)
k% = GET : k% = GET
PRINT "none waiting: ";ADVAL(-1)
PRINT "sound queues: ";ADVAL(-5);" ";ADVAL(-6);" ";ADVAL(-8)
