REM a library without line numbers
DEF FNbad(X)=X+NOSUCH
