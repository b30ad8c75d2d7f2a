REM INPUT: prompts, question marks, several items per reply, LINE.
INPUT A
PRINT "A=";A
INPUT "Name: " N$
PRINT "N$=";N$
INPUT "Two numbers",X,Y
PRINT X;" ";Y
INPUT "Again" X;Y
PRINT X;" ";Y
INPUT LINE L$
PRINT "[";L$;"]"
LINE INPUT "Line? " L$
PRINT "[";L$;"]"
INPUT Q$,R$
PRINT "[";Q$;"][";R$;"]"
INPUT N
PRINT "not a number gives ";N
INPUT A:INPUT B
PRINT A;" ";B
INPUT "tab"TAB(6)T$
PRINT T$
