REM The compatibility functions on program memory: text, blocks, modules
DIM a% 63, b% 63
PROCz(a%, "Hello") : PROCz(b%, " world")
SYS "lstrcatA", a%, b% TO r% : PRINT "lstrcatA: ";FNz(a%);" ";r% = a%
SYS "lstrlenA", a% TO n% : PRINT "lstrlenA: ";n%
SYS "lstrcpyA", b%, "HELLO WORLD" TO r% : PRINT "lstrcpyA: ";FNz(b%);" ";r% = b%
SYS "lstrcmpiA", a%, b% TO c% : PRINT "lstrcmpiA: ";c%
SYS "lstrcmpA", a%, b% TO c% : PRINT "lstrcmpA: ";c%
SYS "lstrcmpA", b%, a% TO c% : PRINT "lstrcmpA reversed: ";c%
REM A block of the program's heap, reached with indirection
SYS "GlobalAlloc", &40, 100 TO h%
PRINT "GlobalAlloc: ";h% > 0;" ";!h%;" ";h%?99
!h% = 12345 : h%?99 = 7 : PRINT "written: ";!h%;" ";h%?99
SYS "GlobalLock", h% TO p% : PRINT "GlobalLock: ";p% = h%
SYS "GlobalFree", h% TO r% : PRINT "GlobalFree: ";r%
SYS "GlobalFree", h% TO r% : PRINT "freed twice: ";r% = h%
SYS "GetProcessHeap" TO heap%
SYS "HeapAlloc", heap%, 8, 16 TO h% : PRINT "HeapAlloc: ";h% > 0;" ";h%!12
SYS "HeapFree", heap%, 0, h% TO r% : PRINT "HeapFree: ";r%
SYS "HeapAlloc", 1234, 8, 16 TO h% : PRINT "HeapAlloc, bad heap: ";h%
REM Modules and addresses
SYS "GetModuleHandleA", "kernel32.dll" TO k%
SYS "GetProcAddress", k%, "lstrlenA" TO f%
SYS f%, "abcd" TO n% : PRINT "by address: ";n%
SYS "GetProcAddress", k%, "MessageBoxA" TO f% : PRINT "not in that module: ";f%
SYS "GetLastError" TO e% : PRINT "GetLastError: ";e%
SYS "SetLastError", 42 : SYS "GetLastError" TO e% : PRINT "SetLastError: ";e%
SYS "LoadLibraryA", "USER32" TO u% : SYS "GetProcAddress", u%, "MessageBoxA" TO f% : PRINT "USER32: ";u% > 0;" ";f% > 0
SYS "LoadLibraryA", "NOSUCH.DLL" TO u% : PRINT "LoadLibraryA, unknown: ";u%
SYS "MessageBox", @hwnd%, "text", "caption", 0 TO r% : PRINT "MessageBox: ";r%
REM Time
SYS "QueryPerformanceFrequency", a% TO r% : PRINT "frequency: ";r%;" ";!a%;" ";a%!4
SYS "QueryPerformanceCounter", a% TO r% : PRINT "counter: ";r%;" ";!a% <> 0
SYS "GetLocalTime", a% : PRINT "GetLocalTime year: ";VAL(MID$(TIME$, 12, 4)) = (!a% AND &FFFF)
SYS "timeGetTime" TO t% : SYS "GetTickCount" TO u% : PRINT "timeGetTime: ";ABS(u% - t%) < 100
REM Bad pointers give the failure result, or error 8 for a function without one
SYS "lstrlenA", &7FFF0000 TO n% : PRINT "lstrlenA, bad text: ";n%
SYS "lstrcpyA", &7FFF0000, "x" TO r% : PRINT "lstrcpyA, bad buffer: ";r%
SYS "QueryPerformanceCounter", &7FFF0000 TO r% : PRINT "QueryPerformanceCounter, bad record: ";r%
SYS "GetProcAddress", k%, &7FFF0000 TO r% : PRINT "GetProcAddress, bad name: ";r%
ON ERROR PRINT REPORT$;" ";ERR : END
SYS "GetLocalTime", &7FFF0000
END
DEF PROCz(p%, s$) $p% = s$ : p%?LEN s$ = 0 : ENDPROC
DEF FNz(p%) LOCAL s$ : WHILE ?p% s$ += CHR$?p% : p% += 1 : ENDWHILE : = s$
