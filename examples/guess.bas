REM A guessing game: INPUT reads what is typed, REPEAT ... UNTIL goes
REM round until the condition is true.
PRINT "I am thinking of a number from 1 to 100."
Secret% = RND(100)
Tries% = 0
REPEAT
  INPUT "Your guess", Guess%
  Tries% += 1
  CASE TRUE OF
    WHEN Guess% < 1 OR Guess% > 100: PRINT "That is not from 1 to 100."
    WHEN Guess% < Secret%: PRINT "Higher!"
    WHEN Guess% > Secret%: PRINT "Lower!"
  ENDCASE
UNTIL Guess% = Secret%
PRINT "Right, it was "; Secret%; ". You took "; Tries%; " tries."
END
