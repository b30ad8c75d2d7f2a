REM TIME$: Day.DD Mon YYYY,HH:MM:SS, agreeing with the local time record
DIM r% 31
REPEAT SYS "GetLocalTime", r% : t$ = TIME$ : SYS "GetLocalTime", r% + 16 : UNTIL r%!8 = r%!24 AND (r%!12 AND &FFFF) = (r%!28 AND &FFFF)
PRINT LEN t$
PRINT MID$(t$, 4, 1);MID$(t$, 7, 1);MID$(t$, 11, 1);MID$(t$, 16, 1);MID$(t$, 19, 1);MID$(t$, 22, 1)
d% = INSTR("SunMonTueWedThuFriSat", LEFT$(t$, 3)) : m% = INSTR("JanFebMarAprMayJunJulAugSepOctNovDec", MID$(t$, 8, 3))
PRINT (d% - 1) MOD 3 = 0;" ";(d% - 1) DIV 3 = (r%!4 AND &FFFF)
PRINT (m% - 1) MOD 3 = 0;" ";(m% - 1) DIV 3 + 1 = (r%!0 >>> 16)
PRINT VAL MID$(t$, 5, 2) = (r%!4 >>> 16);" ";VAL MID$(t$, 12, 4) = (r%!0 AND &FFFF)
PRINT VAL MID$(t$, 17, 2) = (r%!8 AND &FFFF);" ";VAL MID$(t$, 20, 2) = (r%!8 >>> 16);" ";VAL MID$(t$, 23, 2) = (r%!12 AND &FFFF)
PRINT MID$(t$, 5, 1) <> " ";" ";MID$(t$, 17, 1) <> " "
TIME = 0 : t% = TIME : PRINT "TIME=0: ";t% >= 0 AND t% < 5
TIME = -5 : PRINT "TIME=-5: ";TIME < 0
