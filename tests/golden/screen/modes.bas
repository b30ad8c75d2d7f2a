REM MODE and the *EGA mapping: the mode selected, its size, cell and colours;
REM MODE 135 is mode 7, MODE 34 is "Bad MODE"; VDU 23,22 makes mode 255.
FOR N%=0 TO 33: PROCshow(N%): NEXT: PROCshow(135)
*EGA
PROCshow(0): PROCshow(1): PROCshow(7): PROCshow(12): PROCshow(15): PROCshow(16): PROCshow(128)
*EGA OFF
PROCshow(0): PROCshow(7): PROCshow(8): PROCshow(11)
*NOEGA
PROCshow(0): PROCshow(7)
VDU 23,22,800;600;8,16,16,0
PRINT ?(@vdu%+72);" ";!(@vdu%+28);"x";!(@vdu%+36);" ";?(@vdu%+73)
PROCbad(22,34): PROCbad(23,22): PROCbad(23,-1)
END
DEF PROCbad(a%,b%)
ON ERROR LOCAL PRINT REPORT$;" ";ERR;" ";?(@vdu%+72): ENDPROC
IF a%=22 VDU 22,b%
IF a%=23 AND b%>0 VDU 23,22,1601;600;8,16,16,0
IF a%=23 AND b%<0 VDU 23,22,800;600;0,16,16,0
ENDPROC
DEF PROCshow(n%)
VDU 22,n%
PRINT ;n%;">";?(@vdu%+72);" ";!(@vdu%+28);"x";!(@vdu%+36);" ";!(@vdu%+40);",";!(@vdu%+44);" ";?(@vdu%+73)
ENDPROC
