REM The window, pointer and screen functions, on the headless stand-in
DIM a% 63
SYS "SetWindowTextA", @hwnd%, "A title" TO r% : PRINT "SetWindowTextA: ";r%
SYS "GetWindowTextA", @hwnd%, a%, 64 TO n% : PRINT "GetWindowTextA: ";n%;" ";FNz(a%)
SYS "GetWindowTextA", @hwnd%, a%, 3 TO n% : PRINT "cut short: ";n%;" ";FNz(a%)
SYS "GetWindowTextA", 1234, a%, 64 TO n% : SYS "GetLastError" TO e% : PRINT "not the window: ";n%;" ";e%
SYS "GetClientRect", @hwnd%, a% TO r% : PRINT "GetClientRect: ";r%;" ";!a%;" ";a%!4;" ";a%!8;" ";a%!12
SYS "MoveWindow", @hwnd%, 30, 40, 640, 512, 1 TO r%
SYS "GetWindowRect", @hwnd%, a% TO r% : PRINT "GetWindowRect: ";r%;" ";!a%;" ";a%!4;" ";a%!8;" ";a%!12
SYS "SetCursorPos", 50, 60 TO r%
SYS "GetCursorPos", a% TO r% : PRINT "GetCursorPos: ";r%;" ";!a%;" ";a%!4
SYS "ScreenToClient", @hwnd%, a% TO r% : PRINT "ScreenToClient: ";r%;" ";!a%;" ";a%!4
SYS "ClientToScreen", @hwnd%, a% TO r% : PRINT "ClientToScreen: ";r%;" ";!a%;" ";a%!4
SYS "GetCursorPos", &7FFF0000 TO r% : PRINT "GetCursorPos, bad point: ";r%
SYS "GetSystemMetrics", 0 TO w% : SYS "GetSystemMetrics", 1 TO h% : PRINT "screen: ";w%;" ";h%
SYS "GetAsyncKeyState", 1 TO k% : SYS "GetKeyState", 20 TO c% : PRINT "keys: ";k%;" ";c%
SYS "GetForegroundWindow" TO w% : PRINT "GetForegroundWindow: ";w% = @hwnd%
SYS "GetDC", @hwnd% TO dc% : SYS "ReleaseDC", @hwnd%, dc% TO r% : PRINT "GetDC: ";dc% <> 0;" ";r%
REM Pixels of the shadow screen, in the system's blue-green-red order
GCOL 1 : RECTANGLE FILL 0, 2*512-40, 40, 40
SYS "GetPixel", @memhdc%, 5, 5 TO c% : PRINT "GetPixel: ";~c%
SYS "SetPixel", @memhdc%, 5, 5, &123456 TO r% : SYS "GetPixel", @memhdc%, 5, 5 TO c% : PRINT "SetPixel: ";~r%;" ";~c%
SYS "GetPixel", @memhdc%, -1, 5 TO c% : PRINT "off the screen: ";~c%
SYS "GetPixel", 1234, 5, 5 TO c% : PRINT "not a context: ";~c%
REM The window's own messages make its events
ON SYS PRINT "ON SYS ";@msg%;" ";@wparam%;" ";@lparam% : RETURN
SYS "PostMessageA", @hwnd%, 273, 7, 9 TO r% : PRINT "PostMessageA: ";r%
FOR i% = 1 TO 10 : NEXT
SYS "PostMessageA", 1234, 273, 7, 9 TO r% : PRINT "PostMessageA, not the window: ";r%
END
DEF FNz(p%) LOCAL s$ : WHILE ?p% s$ += CHR$?p% : p% += 1 : ENDWHILE : = s$
