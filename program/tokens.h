#pragma once
// Tokens, the keyword table and the program image.
//
// A program image is a sequence of lines followed by an end marker:
//
//   +--------+--------+--------+-- ... --+------+
//   | length | number (LE16)   |  body   |  CR  |   length = 4 + body size
//   +--------+--------+--------+-- ... --+------+
//   end marker: 0x00 0xFF 0xFF (a line of length 0 numbered 65535)
//
// Keywords are single bytes in the body: 0x80..0xFF and the extended tokens
// 0x01..0x0C. The byte 0x8D is the line-number token: it is followed by three
// bytes in 0x40..0x7F that encode a jump target, so the target can never be
// mistaken for CR, ":", a quote or a token.

#include <cstddef>
#include <cstdint>

namespace zub {

// The keyword table, one entry a line: X(Name, token, "SPELLING", COND|PLAIN).
// ALIAS lines are further spellings of a token named before them.
// ORDER: the order is behaviour. Keyword matching walks the entries in this
// order and stops at the first group whose letter is above the input's, so
// the entries are grouped by first letter, alphabetically; within a group
// the first entry that matches wins (GET$ before GET, ENDPROC before END, and
// "E." abbreviates ENDPROC). The five statement forms stand after W so that
// only lower-case input, which never stops the walk early, reaches them.
// COND marks a conditional keyword: it is not recognised when a name
// character follows it, and its listing text ends in a space.
#define ZUB_KEYWORDS(X, ALIAS)                  \
    X(And, 0x80, "AND", PLAIN)                  \
    X(Abs, 0x94, "ABS", PLAIN)                  \
    X(Acs, 0x95, "ACS", PLAIN)                  \
    X(Adval, 0x96, "ADVAL", PLAIN)              \
    X(Asc, 0x97, "ASC", PLAIN)                  \
    X(Asn, 0x98, "ASN", PLAIN)                  \
    X(Atn, 0x99, "ATN", PLAIN)                  \
    X(Bget, 0x9A, "BGET", COND)                 \
    X(Bput, 0xD5, "BPUT", COND)                 \
    X(Colour, 0xFB, "COLOUR", PLAIN)            \
    ALIAS(Colour, 0xFB, "COLOR", PLAIN)         \
    X(Call, 0xD6, "CALL", PLAIN)                \
    X(Case, 0xC8, "CASE", PLAIN)                \
    X(Chain, 0xD7, "CHAIN", PLAIN)              \
    X(ChrDollar, 0xBD, "CHR$", PLAIN)           \
    X(Clear, 0xD8, "CLEAR", COND)               \
    X(Close, 0xD9, "CLOSE", COND)               \
    X(Clg, 0xDA, "CLG", COND)                   \
    X(Cls, 0xDB, "CLS", COND)                   \
    X(Cos, 0x9B, "COS", PLAIN)                  \
    X(Count, 0x9C, "COUNT", COND)               \
    X(Circle, 0x01, "CIRCLE", PLAIN)            \
    X(Data, 0xDC, "DATA", PLAIN)                \
    X(Deg, 0x9D, "DEG", PLAIN)                  \
    X(Def, 0xDD, "DEF", PLAIN)                  \
    X(Div, 0x81, "DIV", PLAIN)                  \
    X(Dim, 0xDE, "DIM", PLAIN)                  \
    X(Draw, 0xDF, "DRAW", PLAIN)                \
    X(Endproc, 0xE1, "ENDPROC", COND)           \
    X(Endwhile, 0xCE, "ENDWHILE", COND)         \
    X(Endcase, 0xCB, "ENDCASE", COND)           \
    X(Endif, 0xCD, "ENDIF", COND)               \
    X(End, 0xE0, "END", COND)                   \
    X(Envelope, 0xE2, "ENVELOPE", PLAIN)        \
    X(Else, 0x8B, "ELSE", PLAIN)                \
    X(Eval, 0xA0, "EVAL", PLAIN)                \
    X(Erl, 0x9E, "ERL", COND)                   \
    X(Error, 0x85, "ERROR", PLAIN)              \
    X(Eof, 0xC5, "EOF", COND)                   \
    X(Eor, 0x82, "EOR", PLAIN)                  \
    X(Err, 0x9F, "ERR", COND)                   \
    X(Exp, 0xA1, "EXP", PLAIN)                  \
    X(Ext, 0xA2, "EXT", COND)                   \
    X(Ellipse, 0x02, "ELLIPSE", PLAIN)          \
    X(For, 0xE3, "FOR", PLAIN)                  \
    X(False, 0xA3, "FALSE", COND)               \
    X(Fill, 0x03, "FILL", PLAIN)                \
    X(Fn, 0xA4, "FN", PLAIN)                    \
    X(Goto, 0xE5, "GOTO", PLAIN)                \
    X(GetDollar, 0xBE, "GET$", PLAIN)           \
    X(Get, 0xA5, "GET", PLAIN)                  \
    X(Gosub, 0xE4, "GOSUB", PLAIN)              \
    X(Gcol, 0xE6, "GCOL", PLAIN)                \
    X(Himem, 0x93, "HIMEM", COND)               \
    X(Input, 0xE8, "INPUT", PLAIN)              \
    X(If, 0xE7, "IF", PLAIN)                    \
    X(InkeyDollar, 0xBF, "INKEY$", PLAIN)       \
    X(Inkey, 0xA6, "INKEY", PLAIN)              \
    X(Int, 0xA8, "INT", PLAIN)                  \
    X(Instr, 0xA7, "INSTR(", PLAIN)             \
    X(Install, 0x0C, "INSTALL", PLAIN)          \
    X(Line, 0x86, "LINE", PLAIN)                \
    X(Lomem, 0x92, "LOMEM", COND)               \
    X(Local, 0xEA, "LOCAL", PLAIN)              \
    X(LeftDollar, 0xC0, "LEFT$(", PLAIN)        \
    X(Len, 0xA9, "LEN", PLAIN)                  \
    X(Let, 0xE9, "LET", PLAIN)                  \
    X(Log, 0xAB, "LOG", PLAIN)                  \
    X(Ln, 0xAA, "LN", PLAIN)                    \
    X(MidDollar, 0xC1, "MID$(", PLAIN)          \
    X(Mode, 0xEB, "MODE", PLAIN)                \
    X(Mod, 0x83, "MOD", PLAIN)                  \
    X(Move, 0xEC, "MOVE", PLAIN)                \
    X(Mouse, 0x04, "MOUSE", PLAIN)              \
    X(Next, 0xED, "NEXT", PLAIN)                \
    X(Not, 0xAC, "NOT", PLAIN)                  \
    X(On, 0xEE, "ON", PLAIN)                    \
    X(Off, 0x87, "OFF", PLAIN)                  \
    X(Of, 0xCA, "OF", PLAIN)                    \
    X(Origin, 0x05, "ORIGIN", PLAIN)            \
    X(Or, 0x84, "OR", PLAIN)                    \
    X(Openin, 0x8E, "OPENIN", PLAIN)            \
    X(Openout, 0xAE, "OPENOUT", PLAIN)          \
    X(Openup, 0xAD, "OPENUP", PLAIN)            \
    X(Oscli, 0xFF, "OSCLI", PLAIN)              \
    X(Otherwise, 0xCC, "OTHERWISE", PLAIN)      \
    X(Print, 0xF1, "PRINT", PLAIN)              \
    X(Page, 0x90, "PAGE", COND)                 \
    X(Ptr, 0x8F, "PTR", COND)                   \
    X(Pi, 0xAF, "PI", COND)                     \
    X(Plot, 0xF0, "PLOT", PLAIN)                \
    X(Point, 0xB0, "POINT(", PLAIN)             \
    X(Proc, 0xF2, "PROC", PLAIN)                \
    X(Pos, 0xB1, "POS", COND)                   \
    X(Quit, 0x06, "QUIT", COND)                 \
    X(Return, 0xF8, "RETURN", COND)             \
    X(Repeat, 0xF5, "REPEAT", PLAIN)            \
    X(Report, 0xF6, "REPORT", COND)             \
    X(Read, 0xF3, "READ", PLAIN)                \
    X(Rem, 0xF4, "REM", PLAIN)                  \
    X(Run, 0xF9, "RUN", COND)                   \
    X(Rad, 0xB2, "RAD", PLAIN)                  \
    X(Restore, 0xF7, "RESTORE", PLAIN)          \
    X(RightDollar, 0xC2, "RIGHT$(", PLAIN)      \
    X(Rnd, 0xB3, "RND", COND)                   \
    X(Rectangle, 0x07, "RECTANGLE", PLAIN)      \
    X(Step, 0x88, "STEP", PLAIN)                \
    X(Sgn, 0xB4, "SGN", PLAIN)                  \
    X(Sin, 0xB5, "SIN", PLAIN)                  \
    X(Sqr, 0xB6, "SQR", PLAIN)                  \
    X(Spc, 0x89, "SPC", PLAIN)                  \
    X(StrDollar, 0xC3, "STR$", PLAIN)           \
    X(StringDollar, 0xC4, "STRING$(", PLAIN)    \
    X(Sound, 0xD4, "SOUND", PLAIN)              \
    X(Stop, 0xFA, "STOP", COND)                 \
    X(Sum, 0xC6, "SUM", PLAIN)                  \
    X(Swap, 0x08, "SWAP", PLAIN)                \
    X(Sys, 0x09, "SYS", PLAIN)                  \
    X(Tan, 0xB7, "TAN", PLAIN)                  \
    X(Tab, 0x8A, "TAB(", PLAIN)                 \
    X(Then, 0x8C, "THEN", PLAIN)                \
    X(Time, 0x91, "TIME", COND)                 \
    X(Tint, 0x0A, "TINT", PLAIN)                \
    X(To, 0xB8, "TO", PLAIN)                    \
    X(Trace, 0xFC, "TRACE", PLAIN)              \
    X(True, 0xB9, "TRUE", COND)                 \
    X(Until, 0xFD, "UNTIL", PLAIN)              \
    X(Usr, 0xBA, "USR", PLAIN)                  \
    X(Vdu, 0xEF, "VDU", PLAIN)                  \
    X(Val, 0xBB, "VAL", PLAIN)                  \
    X(Vpos, 0xBC, "VPOS", COND)                 \
    X(While, 0xC7, "WHILE", PLAIN)              \
    X(When, 0xC9, "WHEN", PLAIN)                \
    X(Wait, 0x0B, "WAIT", COND)                 \
    X(Width, 0xFE, "WIDTH", PLAIN)              \
    X(HimemStatement, 0xD3, "HIMEM", PLAIN)     \
    X(LomemStatement, 0xD2, "LOMEM", PLAIN)     \
    X(PageStatement, 0xD0, "PAGE", PLAIN)       \
    X(PtrStatement, 0xCF, "PTR", PLAIN)         \
    X(TimeStatement, 0xD1, "TIME", PLAIN)

enum class Token : uint8_t {
#define ZUB_TOKEN(name, byte, text, cond) name = byte,
#define ZUB_TOKEN_ALIAS(name, byte, text, cond)
    ZUB_KEYWORDS(ZUB_TOKEN, ZUB_TOKEN_ALIAS)
#undef ZUB_TOKEN
#undef ZUB_TOKEN_ALIAS
    LineNumber = 0x8D,
};

// The byte of [t], for comparing with text and for case labels.
constexpr uint8_t token(Token t)
{
    return uint8_t(t);
}

// The statement forms of PTR, PAGE, TIME, LOMEM and HIMEM are their value
// tokens (0x8F..0x93) plus this.
constexpr uint8_t STATEMENT_FORM_OFFSET = 0x40;

// A keyword table entry: [text] is the spelling, with a trailing space for a
// conditional keyword. The table ends with the entry { 0xFF, "\xFF" }.
struct Keyword {
    uint8_t token;
    char const* text;
};

#define ZUB_KEYWORD_SPACE_COND " "
#define ZUB_KEYWORD_SPACE_PLAIN ""
// The keyword table in its order, end entry included.
inline constexpr Keyword KEYWORDS[] = {
#define ZUB_KEYWORD_ENTRY(name, byte, text, cond) { byte, text ZUB_KEYWORD_SPACE_##cond },
    ZUB_KEYWORDS(ZUB_KEYWORD_ENTRY, ZUB_KEYWORD_ENTRY)
#undef ZUB_KEYWORD_ENTRY
    { 0xFF, "\xFF" },
};
#undef ZUB_KEYWORD_SPACE_COND
#undef ZUB_KEYWORD_SPACE_PLAIN
inline constexpr size_t KEYWORD_COUNT = sizeof(KEYWORDS) / sizeof(KEYWORDS[0]);

// A line's fixed parts: the length byte, the two number bytes and the CR.
constexpr int LINE_OVERHEAD = 4;
// The longest body: a line's length byte holds at most 255.
constexpr int MAX_BODY = 255 - LINE_OVERHEAD;

// The listing text of [byte]: the first keyword table entry with that token,
// with the trailing space of a conditional keyword. Null for 0x00 and 0x8D,
// which list as nothing, and for 0x0A..0x7F, which list as themselves (so
// TINT, WAIT and INSTALL list as raw control bytes); list_byte does both.
char const* token_text(uint8_t byte);

// The spelling of token [byte] as token_text gives it, but for every token
// byte including 0x0A..0x0C; null when [byte] is no token.
char const* keyword_text(uint8_t byte);

// Lists [byte] to [out] (called with each uint8_t): tokens expand to their
// keyword, 0x0A..0x7F pass as themselves, 0x00 and 0x8D print nothing.
template<typename Out>
inline void list_byte(uint8_t byte, Out&& out)
{
    if (byte >= 0x0A && byte < 0x80) [[likely]] {
        out(byte);
        return;
    }
    if (char const* text = token_text(byte)) {
        while (*text)
            out(uint8_t(*text++));
    }
}

// Lists the 0-terminated [message] byte by byte to [out], as error messages,
// REPORT and the STOP message are printed.
template<typename Out>
inline void list_message(char const* message, Out&& out)
{
    for (; *message; ++message)
        list_byte(uint8_t(*message), out);
}

// Prints line [number] to [out] in decimal with no leading zeros, and
// nothing at all for 0, as TRACE and error reports show line numbers.
template<typename Out>
inline void list_line_number(uint16_t number, Out&& out)
{
    char digits[5];
    int n = 0;
    for (; number != 0; number /= 10)
        digits[n++] = char('0' + number % 10);
    while (n > 0)
        out(uint8_t(digits[--n]));
}

// Writes the three bytes that follow the line-number token for line [number]
// to [out]; each lies in 0x40..0x7F.
inline void encode_line_number(uint16_t number, uint8_t out[3])
{
    uint8_t lo = uint8_t(number), hi = uint8_t(number >> 8);
    out[0] = uint8_t((((lo & 0xC0) >> 2) | ((hi & 0xC0) >> 4)) ^ 0x54);
    out[1] = uint8_t((lo & 0x3F) | 0x40);
    out[2] = uint8_t((hi & 0x3F) | 0x40);
}

// The line number encoded by the three bytes at [bytes], the ones after the
// line-number token.
inline uint16_t decode_line_number(uint8_t const* bytes)
{
    uint8_t lo = uint8_t(bytes[1] ^ ((bytes[0] << 2) & 0xC0));
    uint8_t hi = uint8_t(bytes[2] ^ ((bytes[0] << 4) & 0xC0));
    return uint16_t(lo | hi << 8);
}

// The number of the line at [line]; 65535 for the end marker.
inline uint16_t line_number(uint8_t const* line)
{
    return uint16_t(line[1] | line[2] << 8);
}

// True when [line] is the end marker (length 0).
inline bool is_end_marker(uint8_t const* line)
{
    return line[0] == 0;
}

// The line after [line]; not to be called on the end marker.
inline uint8_t const* next_line(uint8_t const* line)
{
    return line + line[0];
}

inline uint8_t* next_line(uint8_t* line)
{
    return line + line[0];
}

// True when the line at [line] lies wholly before [end], the end of the
// memory a walk may read: its length byte and number (all an end marker
// has), its first body byte, and all the bytes its length covers. A walk over text a program may have damaged (or over
// bytes that are no program, once PAGE has been moved) stops at the first
// line that does not fit, as at the end marker.
inline bool line_fits(uint8_t const* line, uint8_t const* end)
{
    return end - line >= 3 && (line[0] == 0 || (end - line >= 4 && end - line >= line[0]));
}

// The line numbered [number] in the image at [start], or null. The walk stops
// at the first line numbered [number] or more, so unnumbered lines (0) are
// passed and a line out of order hides the ones after it; the end marker,
// though it reads as 65535, is never found. It reads nothing at or after
// [end].
inline uint8_t const* find_line(uint8_t const* start, uint8_t const* end, uint16_t number)
{
    uint8_t const* line = start;
    // The length test keeps an unrepaired end marker from looping forever.
    while (line_fits(line, end) && line[0] != 0 && line_number(line) < number)
        line = next_line(line);
    return line_fits(line, end) && line[0] != 0 && line_number(line) == number ? line : nullptr;
}

// Checks the image at [start]: every line must end in CR and be at least 4
// bytes long. On success sets the two bytes after the end marker's zero
// length byte to 0xFF 0xFF (repairing a marker cut short) and returns the
// address just after the end marker (TOP); returns null for a bad image.
// Nothing else is examined: line numbers and body bytes are not.
uint8_t* validate_image(uint8_t* start);

// As validate_image([start]), but the image, end marker included, must lie
// below [end]: a walk that would pass it is a bad image.
uint8_t* validate_image(uint8_t* start, uint8_t const* end);

}
