10 REM CHAIN and RUN of a source take its lines as typed too.
20 CHAIN "chained.BAS"
