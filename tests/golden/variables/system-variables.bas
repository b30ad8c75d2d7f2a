REM The system variables: a list in the variable block from offset 824
DATA memhdc%, 836, prthdc%, 852, wparam%, 868, lparam%, 884, hpal%, 898, hwnd%, 912, midi%, 926
DATA hcsr%, 940, ispal%, 955, msg%, 968, hfile%(, 984, vdu%, 997, cmd$, 1010
e% = 824
FOR i% = 1 TO 13
  READ n$, v%
  name$ = "" : q% = e% + 4 : WHILE ?q% name$ += CHR$?q% : q% += 1 : ENDWHILE
  PRINT e%;" ";name$;" ";q% + 1 = v%;" ";!e% = FNnext(i%, v%)
  e% = !e%
NEXT
REM The values
PRINT "@vdu%: ";@vdu%;" ";!@vdu% = !576
PRINT "@hfile%( descriptor: ";!984
PRINT "handles: ";@hwnd% <> 0;" ";@memhdc% <> 0;" ";@hpal% <> 0;" ";@hcsr% <> 0;" ";@ispal%;" ";@prthdc%;" ";@midi%
PRINT "@cmd$: ";@cmd$
@msg% = 99 : PRINT "assigned: ";!968
@hwnd% = @hwnd% : SYS "GetClientRect", @hwnd%, 0 TO r% : PRINT "GetClientRect, no record: ";r%
END
REM The link of entry i: the next entry's offset (4 bytes past the value),
REM or 0 for the last.
DEF FNnext(i%, v%) IF i% = 13 THEN = 0 ELSE = v% + 4
