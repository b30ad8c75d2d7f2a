#include "program/tokeniser.h"

#include "program/tokens.h"

#include <array>
#include <cstring>

namespace zub {

namespace {

// Character classes of the tokeniser.
enum : uint8_t {
    NAME = 1,        // a name character
    LETTER = 2,      // starts a name: A-Z, a-z, "_", "`"
    NOT_HEX = 4,     // a name letter that is never a hex digit: G-Z, "@", "_", "`", g-z
    LOWER_HEX = 8,   // a-f: hex digits only with the lower-case option
    DIGIT = 16,
};

constexpr std::array<uint8_t, 256> make_classes()
{
    std::array<uint8_t, 256> classes {};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = 0;
        if (is_name_char(uint8_t(c)))
            k |= NAME;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '`')
            k |= LETTER;
        if ((c >= 'G' && c <= 'Z') || c == '@' || c == '_' || c == '`' || (c >= 'g' && c <= 'z'))
            k |= NOT_HEX;
        if (c >= 'a' && c <= 'f')
            k |= LOWER_HEX;
        if (c >= '0' && c <= '9')
            k |= DIGIT;
        classes[size_t(c)] = k;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> s_classes = make_classes();

// The entries a keyword match tries, [begin, end) of the table.
struct Range {
    uint8_t begin = 0;
    uint8_t end = 0;
};

// The five statement forms stand between the W group and the end entry.
constexpr size_t FORMS_END = KEYWORD_COUNT - 1;
constexpr size_t FORMS_BEGIN = FORMS_END - 5;

// The group of entries starting with each letter A..Z.
constexpr std::array<Range, 26> make_groups()
{
    std::array<Range, 26> groups {};
    for (size_t i = FORMS_BEGIN; i-- > 0;) {
        Range& g = groups[size_t(KEYWORDS[i].text[0] - 'A')];
        if (g.end == 0)
            g.end = uint8_t(i + 1);
        g.begin = uint8_t(i);
    }
    return groups;
}

constexpr std::array<Range, 26> s_groups = make_groups();

constexpr bool table_is_grouped()
{
    // The walk stops at the first entry whose letter is above the input's,
    // which finds every entry of a letter only when the groups are sorted.
    for (size_t i = 1; i < FORMS_BEGIN; ++i) {
        if (KEYWORDS[i].text[0] < KEYWORDS[i - 1].text[0] || KEYWORDS[i].text[0] > 'Z')
            return false;
    }
    for (size_t i = FORMS_BEGIN; i < FORMS_END; ++i) {
        if (KEYWORDS[i].token < 0xCF || KEYWORDS[i].token > 0xD3)
            return false;
    }
    return KEYWORDS[0].text[0] == 'A' && KEYWORD_COUNT < 256;
}

static_assert(table_is_grouped(), "keyword groups in letter order, then the statement forms");

// Tries the entry [text] whose first letter has matched; [p] is the byte after
// it and [mask] 0xDF when that letter was matched in lower case, 0xFF
// otherwise. Returns where the input continues after the keyword, or null.
inline uint8_t const* try_entry(char const* text, uint8_t const* p, uint8_t mask)
{
    for (char const* e = text + 1;; ++e) {
        uint8_t k = uint8_t(*e);
        if (k == 0)
            return p;
        uint8_t t = *p;
        if (t == '.')
            return p + 1;
        if (t == k || (t & mask) == k) {
            ++p;
            continue;
        }
        if (s_classes[t] & NAME)
            return nullptr;
        // The conditional space matches any other character without taking it.
        return k == ' ' ? p : nullptr;
    }
}

// Matches a keyword starting with the byte [c], below 0x80, that stands just
// before [p]. On a match returns the token and moves [p] past the keyword;
// otherwise returns [c].
inline uint8_t match_keyword(uint8_t const*& p, uint8_t c, bool lower_case)
{
    if (c >= 'A' && c <= 'Z') {
        Range g = s_groups[size_t(c - 'A')];
        for (size_t i = g.begin; i < g.end; ++i) {
            if (uint8_t const* after = try_entry(KEYWORDS[i].text, p, 0xFF)) {
                p = after;
                return KEYWORDS[i].token;
            }
        }
        // An upper-case letter stops the walk at the next group, before the
        // statement forms are reached.
        return c;
    }
    if (!lower_case || c < 'a' || c > 'z')
        return c;
    uint8_t upper = uint8_t(c & 0xDF);
    Range g = s_groups[size_t(upper - 'A')];
    for (size_t i = g.begin; i < g.end; ++i) {
        if (uint8_t const* after = try_entry(KEYWORDS[i].text, p, 0xDF)) {
            p = after;
            return KEYWORDS[i].token;
        }
    }
    // A lower-case letter is never below an entry's letter, so its walk goes
    // on to the statement forms: "timer" is the TIME statement form and r.
    for (size_t i = FORMS_BEGIN; i < FORMS_END; ++i) {
        if (uint8_t(KEYWORDS[i].text[0]) != upper)
            continue;
        if (uint8_t const* after = try_entry(KEYWORDS[i].text, p, 0xDF)) {
            p = after;
            return KEYWORDS[i].token;
        }
    }
    return c;
}

}

bool tokenise_into(uint8_t const* in, uint8_t* buffer, TokeniseMode mode, bool lower_case,
                   size_t& length, Error& error)
{
    uint8_t const hex_breakers = uint8_t(lower_case ? NOT_HEX : NOT_HEX | LOWER_HEX);
    bool statement = mode == TokeniseMode::Statement;
    bool hex = false, line = false, name = false, raw = false, string = false;
    uint8_t const* p = in;
    size_t n = 0;
    for (;;) {
        // Tested before every byte, the CR included: at most 251 are kept.
        if (n >= size_t(MAX_BODY + 1)) [[unlikely]] {
            length = n;
            error = Error::LineSpace;
            return false;
        }
        uint8_t c = *p;
        if (c == 0x0D)
            break;
        uint8_t cls = s_classes[c];
        if (!(cls & NAME))
            hex = name = false;
        if (c == ' ' || c == ',') {
            buffer[n++] = c;
            ++p;
            continue;
        }
        if (cls & hex_breakers)
            hex = false;
        if (c == '"')
            string = !string;
        if (line) {
            line = false;
            if (cls & DIGIT) {
                uint32_t value = 0;
                do {
                    value = value * 10 + uint32_t(*p++ - '0');
                    if (value > 65535) [[unlikely]] {
                        length = n;
                        error = Error::NumberTooBig;
                        return false;
                    }
                } while (s_classes[*p] & DIGIT);
                // A target of 0 is dropped and ends the list.
                if (value != 0) {
                    buffer[n] = uint8_t(Token::LineNumber);
                    encode_line_number(uint16_t(value), buffer + n + 1);
                    n += 4;
                    line = true;
                }
                continue;
            }
        }
        ++p;
        if (string || raw || name || hex) {
            buffer[n++] = c;
            continue;
        }
        if (statement) {
            statement = false;
            if (c == '*') {
                raw = true;
            } else if (c < 0x80) {
                c = match_keyword(p, c, lower_case);
                if (c >= uint8_t(Token::Ptr) && c <= uint8_t(Token::Himem))
                    c = uint8_t(c + STATEMENT_FORM_OFFSET);
            }
        } else if (c < 0x80) {
            c = match_keyword(p, c, lower_case);
        }
        switch (Token(c)) {
        case Token::Rem:
        case Token::Data:
            raw = true;
            break;
        case Token::Fn:
        case Token::Proc:
            name = true;
            break;
        case Token::Goto:
        case Token::Gosub:
        case Token::Restore:
        case Token::Trace:
            line = true;
            break;
        case Token::Then:
        case Token::Else:
            line = true;
            statement = true;
            break;
        case Token::Repeat:
        case Token::Error:
            statement = true;
            break;
        default:
            if (c == ':')
                statement = true;
            else if (c == '&')
                hex = true;
            else if (s_classes[c] & LETTER)
                name = true;
            break;
        }
        buffer[n++] = c;
    }
    length = n;
    return true;
}

size_t tokenise(uint8_t const* in, uint8_t* out, TokeniseMode mode, bool lower_case)
{
    // The body is built aside and copied at the end: a line-number token is
    // four bytes for as little as one digit, so building in place could
    // overwrite input not yet read.
    uint8_t buffer[TOKENISE_BUFFER];
    size_t length;
    Error error;
    if (!tokenise_into(in, buffer, mode, lower_case, length, error)) [[unlikely]]
        raise(error);
    std::memcpy(out, buffer, length);
    return length;
}

}
