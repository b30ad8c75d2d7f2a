REM The print list: fields, separators, hexadecimal, TAB, SPC and newlines.
PRINT 1,2
PRINT 1;2
PRINT ;1;2
PRINT ~255;255
PRINT ~255,255
PRINT "abc";123;"def"
PRINT "x",,"y"
PRINT 1.5,-7,1E10
PRINT "line";'"break";''"two more"
PRINT "ABCDEFGHIJ";TAB(5);"new line"
PRINT "AB";TAB(5);"C";TAB(5);"D"
PRINT SPC3;"three";SPC(2);"two";SPC0;"none"
PRINT "no newline";
PRINT " continues"
PRINT "count";COUNT
PRINT
@%=5:PRINT 1,22,333
@%=&20209:PRINT 3.14159,2
@%=&90A
PRINT ~-1,~&ABC
A$="str":PRINT A$;A$,A$
PRINT TAB(3,4);"moved"
CLS:PRINT "after CLS ";COUNT
WIDTH 10
PRINT "0123456789abcdefghij"
PRINT "abc","def"
WIDTH 0
PRINT "0123456789abcdefghij"
