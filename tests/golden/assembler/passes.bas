REM Two passes: the first (OPT 5, errors off) assembles the forward
REM reference as a jump to P% itself; the second (OPT 7) has every label
REM defined, the labels are set again silently, and the byte out of range
REM stops it.
DIM code% 100
FOR pass%=0 TO 2 STEP 2
  O%=code%
  P%=&700000
  [OPT pass%+5
  .top  MOV ECX,10
  .loop DEC ECX
        JNZ loop
        JMP done        ; a forward reference
        DB 300          \ out of byte range, only reported with OPT 2
  .done RET
  ]
NEXT
