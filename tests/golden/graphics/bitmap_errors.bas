REM The errors of the bitmap commands; *MDISPLAY of memory that holds no
REM image draws nothing.
FOR i%=1 TO 5
  READ c$
  PROCtry(c$)
NEXT
END
DATA "DISPLAY nosuchfile", "DISPLAY ""unclosed", "SCREENSAVE /nonexistent-dir/x"
DATA "MDISPLAY 0", "MDISPLAY FFFFFFF0 10,10"
DEF PROCtry(c$)
ON ERROR LOCAL PRINT LEFT$(c$,20);": ";ERR;" ";REPORT$:ENDPROC
OSCLI c$
PRINT LEFT$(c$,20);": no error"
ENDPROC
