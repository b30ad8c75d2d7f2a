REM assign: the statements of draw.bas with the DRAW replaced by a simple assignment
S%=12345
FOR I%=1 TO 100000
S%=(S%*75+74) MOD 65537
C%=I% AND 15
X%=(S%*39) MOD 2560:Y%=(S%*31) MOD 2048
NEXT
PRINT X%
