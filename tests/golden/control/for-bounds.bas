10 REM FOR: real negative steps, limits and steps taken once, integer
20 REM control variables that truncate or wrap, array elements as control
30 REM variables, and a real zero step, which is the integer 0.
40 FOR X=1 TO 0 STEP -0.25:PRINT ;X;" ";:NEXT:PRINT "X=";X
50 L=3:S=1:FOR I=1 TO L STEP S:L=10:S=5:NEXT:PRINT "I=";I
60 FOR I%=1 TO 2.5:PRINT ;I%;" ";:NEXT:PRINT "I%=";I%
70 FOR I=1 TO 5:PRINT ;I;" ";:I=I+1:NEXT:PRINT "I=";I
80 DIM a(2):FOR a(1)=1 TO 3:NEXT a(1):PRINT "a(1)=";a(1)
90 N%=0:FOR I%=2147483646 TO 2147483647:PRINT ;~I%;" ";:N%+=1:IF N%<4 NEXT
100 PRINT
110 FOR I=-1 TO -3 STEP -1:PRINT ;I;" ";:NEXT:PRINT
120 FOR I=1 TO 3:FOR J=1 TO 3:NEXT:NEXT:PRINT "I=";I;" J=";J
130 ON ERROR PRINT REPORT$;" at ";ERL:GOTO (ERL+10)
140 FOR I=1 TO 2 STEP 0.0:N%=N%+1:IF N%>9 THEN PRINT "looped":GOTO 150
150 FOR I%=1 TO 2 STEP 5E9:NEXT:PRINT "never"
160 FOR I=1 TO 2:NEXT I,J
170 PRINT "end"
