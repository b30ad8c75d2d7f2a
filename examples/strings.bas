REM Strings: joining, cutting, searching, characters and their codes,
REM and turning numbers into text and back. A string holds up to 255
REM characters.
Greeting$ = "Hello"
Name$ = "World"
Text$ = Greeting$ + ", " + Name$ + "!"
PRINT Text$; " has "; LEN(Text$); " characters."
PRINT "The first five:  "; LEFT$(Text$, 5)
PRINT "The last six:    "; RIGHT$(Text$, 6)
PRINT "Three from the 8th: "; MID$(Text$, 8, 3)
PRINT """World"" starts at character "; INSTR(Text$, "World")
PRINT

REM ASC gives a character's code, CHR$ the character of a code.
PRINT "The code of A is "; ASC("A"); ", code 97 is "; CHR$(97)
PRINT "The alphabet: ";
FOR C% = ASC("A") TO ASC("Z")
  PRINT CHR$(C%);
NEXT
PRINT
PRINT STRING$(3, "Ho! ")
PRINT

REM A string read back to front, one character at a time.
PRINT "Backwards: "; FN_reverse(Text$)
PRINT "In capitals: "; FN_upper(Text$)
PRINT "Is ""Never odd or even"" a palindrome? ";
IF FN_palindrome("Never odd or even") THEN PRINT "Yes" ELSE PRINT "No"
PRINT

REM STR$ turns a number into text, VAL reads a number from text.
N = 22 / 7
PRINT "22/7 as text: """; STR$(N); """, "; LEN(STR$(N)); " characters"
PRINT "VAL(""12.5"") * 2 = "; VAL("12.5") * 2
PRINT "Left-padded: ["; RIGHT$("     " + STR$(42), 6); "]"
END

DEF FN_reverse(A$)
LOCAL B$, I%
FOR I% = LEN(A$) TO 1 STEP -1
  B$ += MID$(A$, I%, 1)
NEXT
= B$

REM Lower-case letters a to z have codes 97 to 122, 32 above the capitals.
DEF FN_upper(A$)
LOCAL B$, I%, C%
FOR I% = 1 TO LEN(A$)
  C% = ASC(MID$(A$, I%, 1))
  IF C% >= 97 AND C% <= 122 THEN C% -= 32
  B$ += CHR$(C%)
NEXT
= B$

REM Compare the letters only, ignoring spaces and case.
DEF FN_palindrome(A$)
LOCAL B$, I%, C$
A$ = FN_upper(A$)
FOR I% = 1 TO LEN(A$)
  C$ = MID$(A$, I%, 1)
  IF C$ <> " " THEN B$ += C$
NEXT
= B$ = FN_reverse(B$)
