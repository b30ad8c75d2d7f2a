REM PRINT# and INPUT# records, BPUT# strings, GET$# and READ#.
OSCLI "CD "+MID$(@cmd$,INSTR(@cmd$," ")+1)
F%=OPENOUT "records"
PRINT#F%,1,"AB"
CLOSE#F%
PROCdump("records")
F%=OPENOUT "records"
PRINT#F%,-2,0.5,"",2147483647,"xyz",1E10
A%=3:B=-1.25:C$="qq"
PRINT#F%,A%,B,C$
CLOSE#F%
PROCdump("records")
F%=OPENIN "records"
INPUT#F%,I%,R,E$,M%,S$,T
PRINT I%;" ";R;" [";E$;"] ";M%;" ";S$;" ";T
READ#F%,X,Y%,Z$
PRINT X;" ";Y%;" ";Z$;" ";EOF#F%
CLOSE#F%
F%=OPENOUT "text"
BPUT#F%,"line one"
BPUT#F%,"two";
BPUT#F%,"three"
BPUT#F%,321
BPUT#F%,65.9
CLOSE#F%
PROCdump("text")
F%=OPENIN "text"
REPEAT
  L$=GET$#F%
  PRINT "[";L$;"] ";PTR#F%
UNTIL EOF#F%
CLOSE#F%
END

DEF PROCdump(N$)
LOCAL F%
F%=OPENIN N$
PRINT N$;" ";EXT#F%;":";
WHILE NOT EOF#F%
  PRINT " ";RIGHT$("0"+STR$~BGET#F%,2);
ENDWHILE
PRINT
CLOSE#F%
ENDPROC
