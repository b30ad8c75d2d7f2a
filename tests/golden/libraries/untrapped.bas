10 REM Errors inside a library give ERL from its own lines and are reported
20 REM with " in library " and the name exactly as INSTALL was given it.
30 INSTALL "failing.BAS":INSTALL "  quiet.BAS"
40 ON ERROR PRINT ERL;" ";REPORT$:GOTO R%
50 R%=60:PROCfail(1)
60 R%=70:PROCfail(0)
70 ON ERROR OFF
80 PRINT FNbad(1)
