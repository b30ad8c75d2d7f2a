#include "program/source.h"

#include "program/tokeniser.h"
#include "program/tokens.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace zub {

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The three bytes after a line-number token lie in 0x40..0x7F.
bool is_line_number_byte(uint8_t b)
{
    return b >= 0x40 && b <= 0x7F;
}

// A place in a body with more than one spelling. A Keyword piece is a token
// byte: spelling 0 is the keyword in capitals, then, with the lower-case
// option, in lower case, and last the byte itself. A LineNumber piece is a
// line-number token: the number in decimal, or its four bytes. A Zero piece
// is a "0" to write, or not, where a jump-target list went on to digits the
// tokeniser left as text: a target of 0 was dropped there, ending the list.
struct Piece {
    enum Kind : uint8_t { Keyword, LineNumber, Zero };
    uint8_t offset;
    Kind kind;
    uint8_t choice;
    uint8_t choices;
};

// Finds the bytes of [body] that list as keywords or line numbers. String
// literals, REM and DATA text and star commands are text, kept as they are.
// This follows the tokeniser's flags closely enough for tokenised programs;
// the check in list_body catches the rest.
int find_pieces(uint8_t const* body, int size, bool lower_case, Piece* pieces)
{
    int count = 0;
    bool string = false, statement = true, name = false, hex = false, line = false;
    int line_start = 0;
    for (int i = 0; i < size; ++i) {
        uint8_t b = body[i];
        if (string) {
            string = b != '"';
            continue;
        }
        // The tokeniser copies what follows a name, a token byte included.
        bool after_name = name;
        if (!is_name_char(b))
            name = hex = false;
        if (b == ' ' || b == ',')
            continue;
        // The tokeniser writes line-number tokens only where a jump target
        // may stand; elsewhere 0x8D was a character of the source.
        bool target = line;
        line = false;
        if (target && b >= '0' && b <= '9')
            pieces[count++] = { uint8_t(std::min(line_start, i)), Piece::Zero, 0, 2 };
        if (b == '"') {
            string = true;
            statement = false;
            continue;
        }
        if (target && b == uint8_t(Token::LineNumber) && i + 3 < size && is_line_number_byte(body[i + 1])
            && is_line_number_byte(body[i + 2]) && is_line_number_byte(body[i + 3])) {
            pieces[count++] = { uint8_t(i), Piece::LineNumber, 0, 2 };
            i += 3;
            // The dropped 0 stood apart from this number's digits: after the
            // first space or comma.
            line = true;
            line_start = i + 2;
            continue;
        }
        if (statement && b == '*')
            return count;
        statement = false;
        if (keyword_text(b)) {
            // LF cannot stand in a text line, so TINT is always spelt out.
            uint8_t choices = uint8_t(1 + (lower_case ? 1 : 0) + (b != LF ? 1 : 0));
            // A token byte straight after a name was a character of the
            // source: spelt out, the keyword would join the name.
            uint8_t choice = after_name && b != LF ? uint8_t(choices - 1) : 0;
            pieces[count++] = { uint8_t(i), Piece::Keyword, choice, choices };
            switch (Token(b)) {
            case Token::Rem:
            case Token::Data:
                return count;
            case Token::Goto:
            case Token::Gosub:
            case Token::Restore:
            case Token::Trace:
                line = true;
                break;
            case Token::Then:
            case Token::Else:
                line = statement = true;
                break;
            case Token::Repeat:
            case Token::Error:
                statement = true;
                break;
            default:
                break;
            }
            line_start = i + 1;
            name = b == uint8_t(Token::Fn) || b == uint8_t(Token::Proc);
            continue;
        }
        bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == '`';
        bool hex_digit = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (lower_case && b >= 'a' && b <= 'f');
        if (hex && !hex_digit)
            hex = false;
        if (!hex && !name && letter)
            name = true;
        if (b == ':')
            statement = true;
        else if (b == '&')
            hex = true;
    }
    return count;
}

// Writes [body] as text with each piece in its chosen spelling. With
// [whole_lines] a CR or LF in the body ends the text, which must stay one
// line.
std::string render(uint8_t const* body, int size, Piece const* pieces, int count, bool lower_case,
                   bool whole_lines)
{
    std::string text;
    int next = 0;
    for (int i = 0; i < size; ++i) {
        uint8_t b = body[i];
        if (next < count && pieces[next].offset == i && pieces[next].kind == Piece::Zero) {
            if (pieces[next++].choice == 0)
                text += '0';
        }
        if (next < count && pieces[next].offset == i) {
            Piece const& piece = pieces[next++];
            if (piece.kind == Piece::LineNumber) {
                if (piece.choice == 0)
                    text += std::to_string(decode_line_number(body + i + 1));
                else
                    text.append(reinterpret_cast<char const*>(body + i), 4);
                i += 3;
                continue;
            }
            bool lower = piece.choice == 1 && lower_case;
            if (piece.choice != 0 && !lower) {
                text += char(b);
                continue;
            }
            char const* keyword = keyword_text(b);
            for (; *keyword; ++keyword)
                text += lower && *keyword >= 'A' && *keyword <= 'Z' ? char(*keyword | 0x20) : *keyword;
            continue;
        }
        if (whole_lines && (b == CR || b == LF))
            break;
        text += char(b);
    }
    return text;
}

// Tokenises [text] as the body of a source line and compares it with
// [body]. Returns -1 when they are the same, else the first body offset
// that differs.
int compare(std::string const& text, uint8_t const* body, int size, bool lower_case)
{
    std::string input = text;
    input += char(CR);
    uint8_t buffer[TOKENISE_BUFFER];
    size_t length;
    Error error;
    bool ok = tokenise_into(reinterpret_cast<uint8_t const*>(input.data()), buffer, TokeniseMode::Statement,
                            lower_case, length, error);
    int n = int(length);
    int i = 0;
    while (i < n && i < size && buffer[i] == body[i])
        ++i;
    return ok && i == n && i == size ? -1 : i;
}

// The spelling of the body of [line] as list_line describes it.
std::string list_body(uint8_t const* body, int size, bool lower_case)
{
    Piece pieces[2 * MAX_BODY] {};
    int count = find_pieces(body, size, lower_case, pieces);
    std::string first = render(body, size, pieces, count, lower_case, false);

    // A source line drops the spaces that begin its body, and it cannot hold
    // a CR or an LF (TINT, 0x0A, is spelt out, never written as itself).
    if ((size > 0 && body[0] == ' ') || first.find_first_of("\r\n") != std::string::npos)
        return render(body, size, pieces, count, lower_case, true);

    // Spelling a keyword out gives its token back unless its context differs
    // from the one it was tokenised in: a lower-case statement form before a
    // name character, a token byte that stood as a character after a name, a
    // keyword that the text before it runs into ("GE" and the TO token read
    // back as GET and O). Each round tries the other spellings of the pieces
    // nearest the first difference and keeps the one that moves it furthest
    // on, so the rounds end; the byte itself, the last spelling of a
    // keyword, is always kept as it is by the tokeniser.
    constexpr int TRIES = 8;
    int16_t piece_at[MAX_BODY + 1];
    std::fill(piece_at, piece_at + MAX_BODY + 1, int16_t(-1));
    for (int k = 0; k < count; ++k)
        piece_at[pieces[k].offset] = int16_t(k);
    std::string text = first;
    int mismatch = compare(text, body, size, lower_case);
    while (mismatch >= 0) {
        int candidates[TRIES + 1];
        int found = 0;
        // Pieces at distance 0, 1 (after), 1 (before), 2 (after) ... from it.
        for (int distance = 0; distance <= size && found < TRIES; ++distance) {
            for (int offset : { mismatch + distance, mismatch - distance }) {
                if (offset < 0 || offset >= size || found == TRIES)
                    continue;
                int k = piece_at[offset];
                if (k >= 0 && (found == 0 || candidates[found - 1] != k))
                    candidates[found++] = k;
            }
        }
        // The change that moves the difference furthest wins: a near piece
        // may move it a little the wrong way ("15" and a 0x8D character after
        // it read as one number until the 0x8D is written as itself).
        int best = -1, best_choice = 0, best_next = mismatch;
        for (int c = 0; c < found && best_next >= 0; ++c) {
            Piece& piece = pieces[candidates[c]];
            uint8_t was = piece.choice;
            for (int choice = 0; choice < piece.choices; ++choice) {
                if (choice == was)
                    continue;
                piece.choice = uint8_t(choice);
                int next = compare(render(body, size, pieces, count, lower_case, false), body, size, lower_case);
                if (next < 0 || next > best_next) {
                    best = candidates[c];
                    best_choice = choice;
                    best_next = next;
                    if (next < 0)
                        break;
                }
            }
            piece.choice = was;
        }
        bool moved = best >= 0;
        if (moved) {
            pieces[best].choice = uint8_t(best_choice);
            text = render(body, size, pieces, count, lower_case, false);
            mismatch = best_next;
        }
        // Neighbours can depend on each other (two statement forms in a row
        // read back as one keyword and a name; a target that was a 0x8D
        // character): failing single changes, the pieces from a candidate on
        // take their bytes themselves, first the keywords alone, then every
        // piece; at last from the start of the line.
        if (count > 0)
            candidates[found++] = 0;
        for (int c = 0; c < found * 2 && !moved; ++c) {
            Piece saved[2 * MAX_BODY];
            std::copy(pieces, pieces + count, saved);
            bool every_piece = c % 2 == 1;
            for (int k = 0; k < count; ++k) {
                Piece& piece = pieces[k];
                if (piece.offset < pieces[candidates[c / 2]].offset)
                    continue;
                if (piece.kind == Piece::Keyword ? body[piece.offset] != LF : every_piece)
                    piece.choice = uint8_t(piece.choices - 1);
            }
            std::string attempt = render(body, size, pieces, count, lower_case, false);
            int next = compare(attempt, body, size, lower_case);
            if (next < 0 || next > mismatch) {
                text = std::move(attempt);
                mismatch = next;
                moved = true;
            } else {
                std::copy(saved, saved + count, pieces);
            }
        }
        if (!moved)
            return first;
    }
    return text;
}

// A text line of a source: its number (0 when it has none, 65536 when it is
// too big) and its body, the spaces around the number dropped.
struct SourceLine {
    uint32_t number;
    std::string_view body;
};

// Splits off the text line at [pos] in [text], ended by LF, CR LF, CR or the
// end of the text, and moves [pos] past it.
SourceLine take_line(std::string_view text, size_t& pos)
{
    size_t end = text.find_first_of("\r\n", pos);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos)
        end = text.size();
    else if (text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    std::string_view source = text.substr(pos, end - pos);
    pos = next;

    size_t i = 0;
    while (i < source.size() && source[i] == ' ')
        ++i;
    uint32_t number = 0;
    for (; i < source.size() && is_digit(source[i]); ++i)
        number = std::min(number * 10 + uint32_t(source[i] - '0'), uint32_t(65536));
    while (i < source.size() && source[i] == ' ')
        ++i;
    return { number, source.substr(i) };
}

// Appends the program line [number] with the tokenised body [body] of
// [length] bytes to [image].
void append_line(std::vector<uint8_t>& image, uint16_t number, uint8_t const* body, size_t length)
{
    image.push_back(uint8_t(length + LINE_OVERHEAD));
    image.push_back(uint8_t(number));
    image.push_back(uint8_t(number >> 8));
    image.insert(image.end(), body, body + length);
    image.push_back(CR);
}

}

SourceResult tokenise_source(std::string_view text, bool lower_case)
{
    // Whether the lines are taken as typed, sorted and replacing each other,
    // depends on every line, so a first pass finds it.
    bool numbered = false, unnumbered = false;
    for (size_t pos = 0; pos < text.size();) {
        SourceLine line = take_line(text, pos);
        numbered |= line.number != 0;
        unnumbered |= line.number == 0 && !line.body.empty();
    }
    bool typed = numbered && !unnumbered;

    SourceResult result;
    std::map<uint16_t, std::vector<uint8_t>> typed_lines;
    uint32_t highest = 0;
    std::string input;
    uint8_t buffer[TOKENISE_BUFFER];
    int text_line = 0;
    auto fail = [&](std::string message) {
        result.line = text_line;
        result.message = std::move(message);
        result.image.clear();
    };
    for (size_t pos = 0; pos < text.size();) {
        ++text_line;
        SourceLine line = take_line(text, pos);
        if (line.number > 65535) {
            fail(error_message(Error::NumberTooBig));
            return result;
        }
        uint16_t number = uint16_t(line.number);
        if (typed) {
            // Blank lines are dropped; a bare number deletes an earlier line.
            if (number == 0 || (line.body.empty() && typed_lines.erase(number) != 0))
                continue;
        } else if (number != 0) {
            if (number <= highest) {
                fail("line " + std::to_string(number) + " is out of order (after " + std::to_string(highest) + ")");
                return result;
            }
            highest = number;
        }

        input.assign(line.body);
        input += char(CR);
        size_t length;
        Error error;
        if (!tokenise_into(reinterpret_cast<uint8_t const*>(input.data()), buffer, TokeniseMode::Statement,
                           lower_case, length, error)) {
            fail(error_message(error));
            return result;
        }
        if (typed) {
            std::vector<uint8_t>& place = typed_lines[number];
            place.clear();
            append_line(place, number, buffer, length);
        } else {
            append_line(result.image, number, buffer, length);
        }
    }
    for (auto const& [number, bytes] : typed_lines)
        result.image.insert(result.image.end(), bytes.begin(), bytes.end());
    result.image.push_back(0x00);
    result.image.push_back(0xFF);
    result.image.push_back(0xFF);
    result.ok = true;
    return result;
}

std::string list_line(uint8_t const* line, bool lower_case)
{
    int size = line[0] >= LINE_OVERHEAD ? line[0] - LINE_OVERHEAD : 0;
    std::string body = list_body(line + 3, size, lower_case);
    uint16_t number = line_number(line);
    if (number == 0) {
        // Leading digits would be read back as a line number.
        return !body.empty() && is_digit(body[0]) ? "0 " + body : body;
    }
    std::string text = std::to_string(number);
    if (!body.empty())
        text += ' ' + body;
    return text;
}

std::string list_program(uint8_t const* image, bool lower_case)
{
    std::string text;
    for (uint8_t const* line = image; line[0] >= LINE_OVERHEAD; line = next_line(line)) {
        text += list_line(line, lower_case);
        text += '\n';
    }
    return text;
}

std::string list_program(uint8_t const* image, uint8_t const* end, bool lower_case)
{
    std::string text;
    for (uint8_t const* line = image; line_fits(line, end) && line[0] >= LINE_OVERHEAD; line = next_line(line)) {
        text += list_line(line, lower_case);
        text += '\n';
    }
    return text;
}


std::optional<std::vector<uint8_t>> read_whole_file(std::string const& name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool is_source_name(std::string const& name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    return ext == ".bas";
}

std::optional<std::vector<uint8_t>> read_program_file(std::string const& name, bool lower_case, std::string& error)
{
    error.clear();
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    auto bytes = read_whole_file(name);
    if (!bytes || !is_source_name(name))
        return bytes;
    std::string_view text(reinterpret_cast<char const*>(bytes->data()), bytes->size());
    SourceResult result = tokenise_source(text, lower_case);
    if (!result.ok) {
        error = name + ":" + std::to_string(result.line) + ": " + result.message;
        return std::nullopt;
    }
    return std::move(result.image);
}

}
