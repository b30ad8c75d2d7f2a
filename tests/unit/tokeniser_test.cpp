// The tokeniser, source texts and the listing round trip.

#include "program/source.h"
#include "program/tokeniser.h"
#include "program/tokens.h"
#include "tests/unit/check.h"

#include <cstring>
#include <string>

using namespace zub;

namespace {

constexpr auto S = TokeniseMode::Statement;
constexpr auto E = TokeniseMode::Expression;

// Line-number tokens, as the tokeniser writes them.
#define LN10 "\x8D\x54\x4A\x40"
#define LN20 "\x8D\x54\x54\x40"
#define LN30 "\x8D\x54\x5E\x40"
#define LN100 "\x8D\x44\x64\x40"
#define LN200 "\x8D\x64\x48\x40"
#define LN65535 "\x8D\x68\x7F\x7F"

struct Case {
    std::string text;
    TokeniseMode mode;
    bool lower_case;
    std::string expected; // the body, or the message of the error raised
    int error = -1;       // the error number, -1 when none
};

// Each case's text is tokenised and must give exactly its body or error.
Case const s_cases[] = {
    // Conditional keywords fail before a name character and take one space.
    { "COUNTER=1", S, false, "COUNTER=1" },
    { "COUNT =1", S, false, "\x9C=1" },
    { "X=COUNT", S, false, "X=\x9C" },
    { "ENDX", S, false, "ENDX" },
    { "END", S, false, "\xE0" },
    // Unconditional keywords match before anything; names keep their text.
    { "PRINTX", S, false, "\xF1X" },
    { "PROCPRINT", S, false, "\xF2PRINT" },
    { "X=FNPRINT(1)", S, false, "X=\xA4PRINT(1)" },
    { "A=&DEF", S, false, "A=&DEF" },
    { "A=&FFOR1", S, false, "A=&FF\x84" "1" },
    { "GETX", S, false, "\xA5X" },
    { "A$=GET$", S, false, "A$=\xBE" },
    { "COLOR 1:COLOUR 2", S, false, "\xFB 1:\xFB 2" },
    { "CIRCLE 1,2,3", S, false, "\x01 1,2,3" },
    { "X=2EOR3", S, false, "X=2\x82" "3" },
    // Raw text after REM, DATA and a star command; string literals.
    { "REM PRINT", S, false, "\xF4 PRINT" },
    { "DATA PRINT,GOTO 10", S, false, "\xDC PRINT,GOTO 10" },
    { "PRINT:*PRINT", S, false, "\xF1:*PRINT" },
    { "A=1: *FX 15", S, false, "A=1: *FX 15" },
    { "A=B*C", S, false, "A=B*C" },
    { "PRINT \"PRINT\"\"\";X", S, false, "\xF1 \"PRINT\"\"\";X" },
    // Statement forms at the start of a statement only.
    { "TIME=0", S, false, "\xD1=0" },
    { "X=TIME", S, false, "X=\x91" },
    { "TIME=0", E, false, "\x91=0" },
    { "PTR#1=0:PAGE=X:LOMEM=X:HIMEM=X", S, false, "\xCF#1=0:\xD0=X:\xD2=X:\xD3=X" },
    { "REPEAT TIME=0", S, false, "\xF5 \xD1=0" },
    { "IF X THEN PRINT ELSE TIME=1", S, false, "\xE7 X \x8C \xF1 \x8B \xD1=1" },
    { "X=TOP", S, false, "X=\xB8P" },
    // Line numbers after GOTO, GOSUB, RESTORE, TRACE, THEN, ELSE and in lists.
    { "ON X GOTO 10, 20,30", S, false, "\xEE X \xE5 " LN10 ", " LN20 "," LN30 },
    { "IF X THEN 100 ELSE 200", S, false, "\xE7 X \x8C " LN100 " \x8B " LN200 },
    { "GOSUB100:RESTORE 20:TRACE 30", S, false, "\xE4" LN100 ":\xF7 " LN20 ":\xFC " LN30 },
    { "GOTO 65535", S, false, "\xE5 " LN65535 },
    { "GOTO 010", S, false, "\xE5 " LN10 },
    { "GOTO 0", S, false, "\xE5 " },
    { "GOTO 0,20", S, false, "\xE5 ,20" },
    { "GOTO X", S, false, "\xE5 X" },
    { "PRINT 10", S, false, "\xF1 10" },
    { "GOTO 65536", S, false, "Number too big", 20 },
    { "ON X GOSUB 10,99999", S, false, "Number too big", 20 },
    // Abbreviations take the first entry with the letters given.
    { "P.X", S, false, "\xF1X" },
    { "E.", S, false, "\xE1" },
    { "G.10", S, false, "\xE5" LN10 },
    { "COU.X", S, false, "\x9CX" },
    // The lower-case option.
    { "print x", S, true, "\xF1 x" },
    { "print x", S, false, "print x" },
    { "Print x", S, true, "Print x" },
    { "pRiNt x", S, true, "\xF1 x" },
    { "timer", S, true, "\xD1r" },
    { "x=timer", S, true, "x=\xD1r" },
    { "x=time", S, true, "x=\x91" },
    { "X=&aor1", S, true, "X=&a\x84" "1" },
    { "X=&aor1", S, false, "X=&aor1" },
    // The body limit: 251 bytes, checked before every byte.
    { std::string(251, 'X'), S, false, std::string(251, 'X') },
    { std::string(252, 'X'), S, false, "LINE space", 0 },
    { std::string(245, 'X') + ":GOTO1", S, false, std::string(245, 'X') + ":\xE5\x8D\x54\x41\x40" },
    { std::string(246, 'X') + ":GOTO1", S, false, "LINE space", 0 },
    { "REM" + std::string(300, 'A'), S, false, "LINE space", 0 },
};

std::string show_bytes(std::string const& s)
{
    std::string out;
    char hex[8];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

std::string tokenised(std::string const& text, TokeniseMode mode, bool lower_case)
{
    std::string in = text + "\r";
    uint8_t out[256];
    size_t n = tokenise(reinterpret_cast<uint8_t const*>(in.data()), out, mode, lower_case);
    return std::string(reinterpret_cast<char*>(out), n);
}

std::string image_text(std::vector<uint8_t> const& image)
{
    return std::string(image.begin(), image.end());
}

}

TEST(tokeniser_cases)
{
    for (Case const& c : s_cases) {
        std::string got;
        int error = -1;
        try {
            got = tokenised(c.text, c.mode, c.lower_case);
        } catch (BasicError const& e) {
            got = e.message;
            error = e.number;
        }
        if (got != c.expected || error != c.error) {
            zub::test::fail(__FILE__, __LINE__,
                            "tokenise(" + show_bytes(c.text.substr(0, 40)) + "): " + show_bytes(got)
                                + " (error " + std::to_string(error) + "), expected " + show_bytes(c.expected));
        }
    }
}

TEST(tokenise_in_place)
{
    // Each digit after GOTO grows to four bytes: the output outruns the input.
    std::string text = "G.1,2,3,4,5,6,7,8,9\r";
    std::string expected = tokenised(text.substr(0, text.size() - 1), E, false);
    uint8_t buffer[256];
    std::memcpy(buffer, text.data(), text.size());
    size_t n = tokenise(buffer, buffer, E, false);
    CHECK_EQ(std::string(reinterpret_cast<char*>(buffer), n), expected);
    CHECK_EQ(n, size_t(1 + 9 * 4 + 8));

    // On failure the output is untouched; on success at most 251 bytes change.
    std::string long_text = std::string(246, 'X') + ":GOTO1\r";
    uint8_t out[300];
    std::memset(out, 0xAA, sizeof out);
    bool raised = false;
    try {
        tokenise(reinterpret_cast<uint8_t const*>(long_text.data()), out, S, false);
    } catch (BasicError const&) {
        raised = true;
    }
    CHECK(raised);
    CHECK_EQ(out[0], 0xAA);
}

TEST(source_lines)
{
    // LF, CR LF and CR end lines; the last line needs no newline; a blank
    // line is an empty unnumbered line; leading spaces are dropped.
    SourceResult r = tokenise_source("10 PRINT\r\n  20  END\n\nX=1\rGOTO 10", false);
    CHECK(r.ok);
    std::string expected = std::string("\x05\x0A\x00\xF1\x0D", 5) + std::string("\x05\x14\x00\xE0\x0D", 5)
        + std::string("\x04\x00\x00\x0D", 4) + std::string("\x07\x00\x00X=1\x0D", 7)
        + std::string("\x0A\x00\x00\xE5 " LN10 "\x0D", 10) + std::string("\x00\xFF\xFF", 3);
    CHECK_EQ(show_bytes(image_text(r.image)), show_bytes(expected));

    CHECK_EQ(image_text(tokenise_source("", false).image), std::string("\x00\xFF\xFF", 3));
    CHECK_EQ(tokenise_source("PRINT\n", false).image.size(), size_t(5 + 3));
    SourceResult lower = tokenise_source("print\n", true);
    CHECK_EQ(lower.image[3], uint8_t(Token::Print));

    struct {
        char const* text;
        int line;
        char const* message;
    } const errors[] = {
        { "10 PRINT\n20 GOTO 70000\n", 2, "Number too big" },
        { "70000 PRINT\n", 1, "Number too big" },
        { "X\n30 A\n20 B\n", 3, "line 20 is out of order (after 30)" },
        { "10 A\n\nX\n10\n", 4, "line 10 is out of order (after 10)" },
        { "10 REM\n\n30 REM xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", 3, "LINE space" },
    };
    for (auto const& e : errors) {
        SourceResult bad = tokenise_source(e.text, false);
        CHECK(!bad.ok);
        CHECK_EQ(bad.line, e.line);
        CHECK_EQ(bad.message, std::string(e.message));
    }
}

TEST(typed_lines)
{
    // Lines that all have numbers, blank lines aside, are taken as typed:
    // sorted, the later of two with one number kept, a bare number deleting
    // a line or, repeating none, staying an empty line. One unnumbered line
    // keeps every line where it is.
    struct {
        char const* text;
        char const* listing;
    } const sources[] = {
        { "20 B\n10 A\n", "10 A\n20 B\n" },
        { "10 A\n20 B\n10 C\n", "10 C\n20 B\n" },
        { "10 A\n20 B\n10\n30\n", "20 B\n30\n" },
        { "10 A\n10\n10 C\n10\n10\n", "10\n" },
        { "\n  \n20 B\n0\n10 A\n\n\n", "10 A\n20 B\n" },
        { "X\n\n10 A\n20 B\n\n", "X\n\n10 A\n20 B\n\n" },
        { "0 5\n10 A\n", "0 5\n10 A\n" },
        { "\n\n", "\n\n" },
    };
    for (auto const& s : sources) {
        SourceResult r = tokenise_source(s.text, false);
        CHECK(r.ok);
        CHECK_EQ(show_bytes(list_program(r.image.data())), show_bytes(s.listing));
    }
}

TEST(listing)
{
    SourceResult r = tokenise_source("10 IF X THEN 100 ELSE PRINT \"\xE0\";COUNT\n"
                                     "PRINT:REM \xF1 stays\n"
                                     "0 5\n"
                                     "20 *CAT \xF1\n",
                                     false);
    CHECK(r.ok);
    CHECK_EQ(list_program(r.image.data()), std::string("10 IF X THEN 100 ELSE PRINT \"\xE0\";COUNT \n"
                                                       "PRINT:REM \xF1 stays\n"
                                                       "0 5\n"
                                                       "20 *CAT \xF1\n"));
}

TEST(bounded_listing_stops_at_the_end)
{
    // The image cut after its first line: the second line and the end
    // marker lie beyond the end and are not read.
    SourceResult r = tokenise_source("10 END\n20 END\n", false);
    CHECK(r.ok);
    uint8_t const* image = r.image.data();
    CHECK_EQ(list_program(image, image + image[0], false), std::string("10 END \n"));
    CHECK_EQ(list_program(image, image + r.image.size(), false), std::string("10 END \n20 END \n"));
}

TEST(listing_round_trip)
{
    struct {
        char const* text;
        bool lower_case;
    } const programs[] = {
        { "10 REM round trip\n20 FOR I%=1 TO 3:PRINT \"I=\";I%:NEXT\n30 IF I%>2 THEN 50 ELSE 40\n"
          "40 GOTO 10\n50 ON I% GOTO 10, 20,30\n   PRINT \"unnumbered\" : *HELP\n60 DATA 1,\"two\",PRINT\n",
          false },
        { "DEF PROCx(a,b$):LOCAL t:t=TIME:PTR#1=0:ENDPROC\nX=TOP:P.X:E.\nCOU.X:COUNT=1\nTIME=COUNT+PAGE\n"
          "A=&FFOR1:B=2EOR3:C$=GET$+INKEY$(0)\nIF A THEN\nCOLOR 1:CIRCLE 1,2,3:QUIT\nENDIF\n", false },
        { "print x:timer=1\nx=timer+pager:ptrx=1\nPrint time\nif x then 100 else goto 200\ny=&abor1\n", true },
        // Bytes of 0x80 and up, and control bytes, where the tokeniser keeps them.
        { "A\tB=1\ncaf\xC3\xA9=2\nGE\xB8\nEN\xE0\nPRINT \"\xC3\xA9\"\n\x01\x0B\x0C\n", false },
        { "A\tB=1\ncaf\xC3\xA9=2\nGE\xB8\nx=timer:y\xD1r\n", true },
        // Token bytes whose spellings depend on each other, found by fuzzing.
        { "Q)\xD2\xD2\n", true },
        { "LO%\x8DIGI0\xF7\xA8\xB7qV+?\n\xA3\xA3LOGI\xF7" "0\x8DIGP0\xF7+\xF7\n", false },
        { "gg\x99\xA1g\xD0\xD0\xD0\xD0\x8D\x8D\xEE\x8D\n", true },
        // A target of 0 is dropped and ends the list: later numbers stay text.
        { "ON X GOTO 10,0,30\nGOTO0 1\nGOTO 10 0 5:GOSUB 0,20\n\xE5" "0 1\n", false },
    };
    for (auto const& p : programs) {
        SourceResult first = tokenise_source(p.text, p.lower_case);
        CHECK(first.ok);
        std::string listing = list_program(first.image.data(), p.lower_case);
        SourceResult again = tokenise_source(listing, p.lower_case);
        CHECK(again.ok);
        if (again.image != first.image) {
            zub::test::fail(__FILE__, __LINE__, "round trip of " + show_bytes(p.text) + " listed as " + show_bytes(listing));
        }
    }
}

ZUB_TEST_MAIN
