REM The file and environment functions, in a scratch folder
DIM a% 260
d$ = MID$(@cmd$, INSTR(@cmd$, " ") + 1)
SYS "SetCurrentDirectoryA", d$ TO r% : PRINT "SetCurrentDirectoryA: ";r%
SYS "GetCurrentDirectoryA", 260, a% TO n% : PRINT "GetCurrentDirectoryA: ";n% = LEN FNz(a%)
SYS "GetCurrentDirectoryA", 1, a% TO r% : PRINT "buffer too small: ";r% = n% + 1
SYS "SetCurrentDirectoryA", "no-such-folder" TO r% : SYS "GetLastError" TO e% : PRINT "no such folder: ";r%;" ";e%
F% = OPENOUT "one.txt" : PRINT#F%, "first" : CLOSE#F%
SYS "GetFileAttributesA", "one.txt" TO t% : PRINT "GetFileAttributesA: ";~t%
SYS "CopyFileA", "one.txt", "two.txt", 1 TO r% : PRINT "CopyFileA: ";r%
SYS "CopyFileA", "one.txt", "two.txt", 1 TO r% : SYS "GetLastError" TO e% : PRINT "copy onto a file: ";r%;" ";e%
SYS "MoveFileA", "two.txt", "three.txt" TO r% : PRINT "MoveFileA: ";r%
SYS "GetFileAttributesA", "two.txt" TO t% : SYS "GetLastError" TO e% : PRINT "moved away: ";~t%;" ";e%
F% = OPENIN "three.txt" : INPUT#F%, s$ : CLOSE#F% : PRINT "the copy reads: ";s$
SYS "CreateDirectoryA", "sub", 0 TO r% : SYS "GetFileAttributesA", "sub" TO t% : PRINT "CreateDirectoryA: ";r%;" ";~t%
SYS "CreateDirectoryA", "sub", 0 TO r% : SYS "GetLastError" TO e% : PRINT "made twice: ";r%;" ";e%
SYS "DeleteFileA", "three.txt" TO r% : PRINT "DeleteFileA: ";r%
SYS "DeleteFileA", "three.txt" TO r% : SYS "GetLastError" TO e% : PRINT "deleted twice: ";r%;" ";e%
SYS "GetEnvironmentVariableA", "ZUB_NO_SUCH_VARIABLE", a%, 260 TO r% : SYS "GetLastError" TO e% : PRINT "no such variable: ";r%;" ";e%
SYS "GetEnvironmentVariableA", "PATH", a%, 260 TO r% : PRINT "PATH: ";r% > 0
SYS "GetTempPathA", 260, a% TO r% : PRINT "GetTempPathA: ";r% = LEN FNz(a%);" ";RIGHT$(FNz(a%), 1) = "/"
SYS "GetFileAttributesA", &7FFF0000 TO t% : PRINT "bad name: ";~t%
END
DEF FNz(p%) LOCAL s$ : WHILE ?p% s$ += CHR$?p% : p% += 1 : ENDWHILE : = s$
