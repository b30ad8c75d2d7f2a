REM VDU: bytes, 16-bit items with ";", nine zeros with "|".
VDU 72,105,10,13
VDU 65,66;67
VDU 10,13,&4948;10,13
VDU 88|89 90 10 13
VDU 256+65,-191,10,13
PRINT "count after VDU ";COUNT
