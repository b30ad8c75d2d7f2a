REM Assignments to named numeric variables, the first time and when their
REM names are remembered, with the conversions and errors of each kind.
   DIM Q1% 7
   FOR T%=1 TO 2
   Alpha=T%:Beta%=T%*3:Alpha=Alpha*2+Beta%:Beta%=Alpha/3+0.9
   Gamma%=-2.7:Delta=&7FFFFFFF:Delta=Delta+1
   Alpha+=0.5:Beta%-=10:Q1%!0=&12345678:Q1%?1=0
   PRINT Alpha;" ";Beta%;" ";Gamma%;" ";Delta;" ";~Q1%!0
   NEXT
   ON ERROR PRINT REPORT$;" ";Alpha;" ";Beta%:GOTO 10
   FOR T%=1 TO 2:Alpha=1/(T%-2):NEXT
10 ON ERROR PRINT REPORT$;" ";Beta%:GOTO 20
   FOR T%=1 TO 3:Beta%=T%*1E9+T%*T%*3E9:NEXT
20 ON ERROR PRINT REPORT$;" ";Alpha:GOTO 30
   FOR T%=1 TO 2:Alpha=T%:Alpha="x":NEXT
30 END
