#pragma once
// Raising errors. Every failure the interpreter detects is raised with an
// error number and a message; raising never returns. The statement loop
// catches the one exception type, BasicError, and runs the error routine.

#include <cstdint>

namespace zub {

// The error table: numbers 0 to 53 take these messages when raised by
// number alone. ORDER: the first 54 entries are numbered 0..53 in order.
#define ZUB_TABLE_ERRORS(X)                                   \
    X(NoRoom, 0, "No room")                                   \
    X(JumpOutOfRange, 1, "Jump out of range")                 \
    X(SizeNeeded, 2, "Size needed")                           \
    X(MultipleLabel, 3, "Multiple label")                     \
    X(Mistake, 4, "Mistake")                                  \
    X(MissingComma, 5, "Missing ,")                           \
    X(TypeMismatch, 6, "Type mismatch")                       \
    X(NotInFunction, 7, "Not in a function")                  \
    X(AddressOutOfRange, 8, "Address out of range")           \
    X(MissingQuote, 9, "Missing \"")                          \
    X(BadDim, 10, "Bad DIM statement")                        \
    X(DimSpace, 11, "DIM space")                              \
    X(NotInFnOrProc, 12, "Not in a FN or PROC")               \
    X(NotInProcedure, 13, "Not in a procedure")               \
    X(BadUseOfArray, 14, "Bad use of array")                  \
    X(BadSubscript, 15, "Bad subscript")                      \
    X(SyntaxError, 16, "Syntax error")                        \
    X(Escape, 17, "Escape")                                   \
    X(DivisionByZero, 18, "Division by zero")                 \
    X(StringTooLong, 19, "String too long")                   \
    X(NumberTooBig, 20, "Number too big")                     \
    X(NegativeRoot, 21, "Negative root")                      \
    X(LogarithmRange, 22, "Logarithm range")                  \
    X(AccuracyLost, 23, "Accuracy lost")                      \
    X(ExponentRange, 24, "Exponent range")                    \
    X(BadMode, 25, "Bad MODE")                                \
    X(NoSuchVariable, 26, "No such variable")                 \
    X(MissingBracket, 27, "Missing )")                        \
    X(BadHexOrBinary, 28, "Bad hex or binary")                \
    X(NoSuchFnProc, 29, "No such FN/PROC")                    \
    X(BadCall, 30, "Bad call")                                \
    X(IncorrectArguments, 31, "Incorrect arguments")          \
    X(NotInForLoop, 32, "Not in a FOR loop")                  \
    X(CantMatchFor, 33, "Can't match FOR")                    \
    X(BadForVariable, 34, "Bad FOR variable")                 \
    X(StepZero, 35, "STEP cannot be zero")                    \
    X(MissingTo, 36, "Missing TO")                            \
    X(MissingOf, 37, "Missing OF")                            \
    X(NotInSubroutine, 38, "Not in a subroutine")             \
    X(OnSyntax, 39, "ON syntax")                              \
    X(OnRange, 40, "ON range")                                \
    X(NoSuchLine, 41, "No such line")                         \
    X(OutOfData, 42, "Out of data")                           \
    X(NotInRepeat, 43, "Not in a REPEAT loop")                \
    X(WhenNotFirst, 44, "WHEN/OTHERWISE not first")           \
    X(MissingHash, 45, "Missing #")                           \
    X(NotInWhile, 46, "Not in a WHILE loop")                  \
    X(MissingEndcase, 47, "Missing ENDCASE")                  \
    X(OfNotLast, 48, "OF not last")                           \
    X(MissingEndif, 49, "Missing ENDIF")                      \
    X(BadMouseVariable, 50, "Bad MOUSE variable")             \
    X(NoSuchSystemCall, 51, "No such system call")            \
    X(BadLibrary, 52, "Bad library")                          \
    X(SizeMismatch, 53, "Size mismatch")

// Errors that always carry a message of their own.
#define ZUB_OWN_ERRORS(X)                                     \
    X(LineSpace, 0, "LINE space")                             \
    X(OnErrorNotLocal, 0, "ON ERROR not LOCAL")               \
    X(AccessDenied, 189, "Access denied")                     \
    X(TooManyOpenFiles, 192, "Too many open files")           \
    X(FileExists, 196, "File exists")                         \
    X(DiskFull, 198, "Disk full")                             \
    X(DiskFault, 199, "Disk fault")                           \
    X(DiskReadOnly, 201, "Disk read only")                    \
    X(DeviceFault, 202, "Device fault")                       \
    X(BadName, 204, "Bad name")                               \
    X(BadDevice, 205, "Bad device")                           \
    X(BadDirectory, 206, "Bad directory")                     \
    X(FileNotFound, 214, "File or path not found")            \
    X(InvalidChannel, 222, "Invalid channel")                 \
    X(DeviceUnavailable, 245, "Device unavailable")           \
    X(NoSuchFont, 246, "No such font")                        \
    X(NoSuchPrinter, 248, "No such printer")                  \
    X(BadKey, 251, "Bad key")                                 \
    X(BadString, 253, "Bad string")                           \
    X(BadCommand, 254, "Bad command")                         \
    X(UnknownError, 255, "Unknown error")

enum class Error : uint8_t {
#define ZUB_ENUM(name, number, text) name,
    ZUB_TABLE_ERRORS(ZUB_ENUM) ZUB_OWN_ERRORS(ZUB_ENUM)
#undef ZUB_ENUM
        Count
};

// The one exception type. [message] points at a 0-terminated text that
// outlives the throw: a constant of the tables above, or the input buffer of
// the workspace for the ERROR statement.
struct BasicError {
    uint8_t number;
    char const* message;
};

// Returns the number of [error].
uint8_t error_number(Error error);

// Returns the message of [error].
char const* error_message(Error error);

// Returns the table message of error [number]; the empty text for 54 and up.
char const* table_message(uint8_t number);

// Raises [error] with its number and message. Allocates nothing.
[[noreturn, gnu::cold]] void raise(Error error);

// Raises error [number] with [message], which must outlive the throw.
[[noreturn, gnu::cold]] void raise(uint8_t number, char const* message);

}
