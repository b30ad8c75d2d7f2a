REM MODE, COLOUR and GCOL send their VDU bytes and set the VDU variables
V%=@vdu%
PRINT "ab";:MODE 135:PRINT COUNT;" mode ";V%?72;" colours ";V%?73
MODE 0:COLOUR 129:PRINT "bg ";V%?71;" fg ";V%?70
MODE 9:COLOUR 3:COLOUR 130:PRINT "fg ";V%?70;" bg ";V%?71
GCOL 4,3:PRINT "rop ";V%?64;" colour ";V%?65
GCOL 1:PRINT "rop ";V%?64;" colour ";V%?65
GCOL 0,130:PRINT "bg rop ";V%?66;" colour ";V%?67
COLOUR 1,2:COLOUR 2,255,0,0:PRINT "palette ok"
PRINT "abc";:P%=POS:V%=VPOS:PRINT:PRINT "POS ";P%;" VPOS ";V%
VDU 28,2,20,30,10,31,5,7:P%=POS:V%=VPOS:VDU 26:PRINT "POS ";P%;" VPOS ";V%
ON ERROR PRINT REPORT$;" ";ERR:END
COLOUR 1,2,3
