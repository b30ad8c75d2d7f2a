REM Copy mode at INPUT: Tab starts it, the arrows move the copy cursor (not
REM left of the screen's edge), Tab copies the character under it, Shift+Tab
REM ends it and other keys are typed as usual.
PRINT "COPY ME"
PRINT "  and me"
INPUT A$
PRINT "[";A$;"]"
INPUT B$
PRINT "[";B$;"]"
