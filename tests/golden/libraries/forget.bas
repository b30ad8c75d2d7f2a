10 REM A library that cannot be installed forgets every library, and so
20 REM does HIMEM= above the library area; HIMEM=HIMEM keeps them.
30 ON ERROR PRINT ERR;" ";REPORT$:GOTO R%
40 R%=50:INSTALL "nosuch.BAS"
50 INSTALL "shapes.BAS":PROCwho
60 HIMEM=HIMEM:CLEAR:PROCwho
70 R%=80:INSTALL "notaprogram.txt"
80 R%=90:PROCwho
90 INSTALL "shapes.BAS":R%=100:INSTALL "broken.BAS"
100 R%=110:PROCwho
110 INSTALL "shapes.BAS":PROCwho
120 HIMEM=HIMEM+4:R%=130:PROCwho
130 PRINT "end"
