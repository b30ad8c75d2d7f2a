#include "engine/print.h"

#include "core/errors.h"
#include "core/memory.h"
#include "engine/control.h"
#include "engine/interpreter.h"
#include "engine/line_editor.h"
#include "engine/output.h"
#include "engine/stack.h"
#include "engine/trap.h"
#include "files/channels.h"
#include "program/quoted.h"
#include "program/tokens.h"
#include "screen/vdu.h"
#include "values/evaluator.h"
#include "values/numtext.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

constexpr uint8_t CR = 13;

bool lower_case_option()
{
    return (g_variable_block[vb::OPTIONS] & OPTION_LOWER_CASE) != 0;
}

uint8_t* input_buffer()
{
    return followed_pointer(vb_word(vb::INPUT_BUFFER), 256);
}

// Reads the channel number after "#" (an integer factor).
int32_t channel_operand(uint8_t const*& p)
{
    return eval_factor_integer(p);
}

// TAB( after its token: TAB(x) pads or breaks to column x, TAB(x,y) moves
// the text cursor.
void print_tab(uint8_t const*& p)
{
    int32_t x = eval_integer(p);
    skip_spaces(p);
    if (*p == ',') {
        ++p;
        int32_t y = eval_integer(p);
        skip_spaces(p);
        if (*p != ')')
            raise(Error::MissingBracket);
        ++p;
        oswrch(31);
        oswrch(uint8_t(x));
        oswrch(uint8_t(y));
        return;
    }
    if (*p != ')')
        raise(Error::MissingBracket);
    ++p;
    uint8_t column = uint8_t(x);
    uint8_t count = uint8_t(output_count());
    if (column == count)
        return;
    if (column < count) {
        output_newline();
        output_spaces(column);
    } else {
        output_spaces(uint8_t(column - count));
    }
}

// SPC after its token: spaces for the low byte of an integer factor.
void print_spc(uint8_t const*& p)
{
    output_spaces(uint8_t(eval_factor_integer(p)));
}

// A string literal of INPUT, its opening quote just passed: prints it
// through the counted output.
void print_literal(uint8_t const*& p)
{
    scan_quoted(p, [](uint8_t c) { output_byte(c); });
}

// An item of an INPUT reply or a DATA statement read into a string: spaces
// skipped, then a quoted string (a doubled quote standing for one) followed
// by any spaces, or the text up to the next "," or CR, trailing spaces
// included. Leaves [p] on the byte after the item and returns its text,
// unquoted into [buffer] when needed.
StringRef read_text_item(uint8_t const*& p, uint8_t* buffer)
{
    skip_spaces(p);
    if (*p != '"') {
        uint8_t const* start = p;
        while (*p != ',' && *p != CR)
            ++p;
        return StringRef { start, uint32_t(p - start) & 0xFF };
    }
    ++p;
    uint32_t length = 0;
    scan_quoted(p, [&](uint8_t c) { buffer[length++ & 0xFF] = c; });
    skip_spaces(p);
    return StringRef { buffer, length & 0xFF };
}

// The assignment target of INPUT and READ: created if need be; a whole
// array cannot receive an item.
Lvalue item_target(uint8_t const*& p)
{
    Lvalue lv = get_lvalue_or_create(p);
    if (is_whole_array(lv))
        raise(Error::BadUseOfArray);
    return lv;
}

void put_bytes(int32_t channel, uint8_t const* bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        channel_put(channel, bytes[i]);
}

// PRINT#: each item after a "," is written as a record, a Number as its 5
// memory bytes, a string as its bytes and CR.
[[gnu::noinline]] void print_to_channel(uint8_t const*& p)
{
    int32_t channel = channel_operand(p);
    for (;;) {
        skip_spaces(p);
        if (*p != ',')
            return;
        ++p;
        Value v = eval_expression(p);
        if (v.is_string) {
            put_bytes(channel, v.string.text, v.string.length);
            channel_put(channel, CR);
        } else {
            uint8_t bytes[5];
            store_number(bytes, v.number);
            put_bytes(channel, bytes, 5);
        }
    }
}

// INPUT# and READ#: each variable after a "," reads a record of its type.
[[gnu::noinline]] void input_from_channel(uint8_t const*& p)
{
    int32_t channel = channel_operand(p);
    for (;;) {
        skip_spaces(p);
        if (*p != ',')
            return;
        ++p;
        skip_spaces(p);
        Lvalue target = item_target(p);
        if (is_string_kind(target.kind)) {
            // A string ends at its CR or at the end of the file; a longer
            // run of bytes gives its first 255, the rest the next string.
            uint8_t text[MAX_STRING];
            uint32_t length = 0;
            while (length < MAX_STRING) {
                bool at_end;
                uint8_t c = channel_get(channel, at_end);
                if (c == CR || at_end)
                    break;
                text[length++] = c;
            }
            store_string(target, StringRef { text, length });
        } else {
            uint8_t bytes[5];
            for (uint8_t& b : bytes)
                b = channel_get(channel);
            store_number(target, load_number(bytes));
        }
    }
}

// The DATA pointer for a search that starts at [line]: the DATA token of the
// first line from there that begins with DATA, else the CR of the last line
// (the end marker itself when there is no line at all); null, which READ
// takes as out of data, when the lines run to the end of readable memory
// without an end marker.
uint8_t const* data_from(uint8_t const* line)
{
    uint8_t const* last = nullptr;
    uint8_t const* end = readable_end(line);
    for (; line_fits(line, end) && line[0] != 0; line += line[0]) {
        if (line[3] == token(Token::Data))
            return line + 3;
        last = line;
    }
    if (!line_fits(line, end))
        return nullptr;
    return last ? last + last[0] - 1 : line;
}

void set_data_pointer(uint8_t const* p)
{
    set_vb_word(vb::DATA_POINTER, text_address(p));
}

// Reads the next DATA item into [target].
void read_data_item(Lvalue target)
{
    uint32_t pointer = vb_word(vb::DATA_POINTER);
    if (pointer == 0)
        raise(Error::OutOfData);
    uint8_t const* d = followed_pointer(pointer, 1);
    uint8_t c = *d;
    if (c == token(Token::Data) || c == ',') {
        ++d;
    } else if (c == CR || c == 0) {
        // This DATA statement is used up: the next line beginning with DATA.
        uint8_t const* line = c == CR ? d + 1 : d;
        uint8_t const* end = readable_end(line);
        for (; line_fits(line, end) && line[0] != 0 && line[3] != token(Token::Data); line += line[0]) {}
        if (!line_fits(line, end) || line[0] == 0)
            raise(Error::OutOfData);
        d = line + 4;
    } else {
        set_current_statement(d);
        raise(Error::SyntaxError);
    }

    // Errors in the item are reported at the DATA line.
    uint8_t const* statement = current_statement();
    set_current_statement(d);
    if (is_string_kind(target.kind)) {
        uint8_t buffer[256];
        StringRef text = read_text_item(d, buffer);
        set_data_pointer(d);
        store_string(target, text);
    } else {
        Number n = eval_numeric(d);
        skip_spaces(d);
        set_data_pointer(d);
        store_number(target, n);
    }
    set_current_statement(statement);
}

}

void exec_print(uint8_t const*& p)
{
    if (*p == '#') {
        ++p;
        print_to_channel(p);
        return;
    }
    uint32_t width = vb_word(vb::PRINT_FORMAT) & 0xFF;
    bool hex = false;
    bool no_newline = false;
    for (;;) {
        skip_spaces(p);
        uint8_t c = *p;
        if (is_end_of_statement(c))
            break;
        no_newline = false;
        switch (c) {
        case '~':
            ++p;
            hex = true;
            break;
        case ';':
            ++p;
            no_newline = true;
            hex = false;
            width = 0;
            break;
        case ',': {
            ++p;
            uint32_t field = vb_word(vb::PRINT_FORMAT) & 0xFF;
            if (field != 0) {
                while (output_count() % field != 0)
                    output_byte(' ');
            }
            width = field;
            hex = false;
            break;
        }
        case '\'':
            ++p;
            output_newline();
            break;
        case token(Token::Tab):
            ++p;
            print_tab(p);
            break;
        case token(Token::Spc):
            ++p;
            print_spc(p);
            break;
        default: {
            Value v = eval_expression(p);
            if (v.is_string) {
                output_bytes(v.string.text, v.string.length);
                break;
            }
            char text[MAX_NUMBER_TEXT + 1];
            int length = hex ? format_hex(v.number, text) : format_number(v.number, vb_word(vb::PRINT_FORMAT), text);
            if (uint32_t(length) < width)
                output_spaces(width - uint32_t(length));
            output_bytes(reinterpret_cast<uint8_t const*>(text), uint32_t(length));
            break;
        }
        }
    }
    if (!no_newline)
        output_newline();
}

void exec_input(uint8_t const*& p, bool line)
{
    if (*p == '#') {
        ++p;
        input_from_channel(p);
        return;
    }
    uint8_t* reply = input_buffer();
    // Every INPUT starts with an empty reply.
    reply[0] = CR;
    uint8_t const* position = reply;
    bool no_question = false;
    for (;;) {
        skip_spaces(p);
        uint8_t c = *p;
        if (is_end_of_statement(c))
            return;
        switch (c) {
        case ',':
        case ';':
            ++p;
            no_question = !no_question;
            continue;
        case '"':
            ++p;
            print_literal(p);
            break;
        case token(Token::Tab):
            ++p;
            print_tab(p);
            break;
        case token(Token::Spc):
            ++p;
            print_spc(p);
            break;
        case '\'':
            ++p;
            output_newline();
            break;
        default: {
            Lvalue target = item_target(p);
            if (*position == CR) {
                if (!no_question)
                    output_text("? ");
                read_line(reply);
                set_output_count(0);
                position = reply;
            } else {
                ++position;
            }
            uint8_t buffer[256];
            StringRef text;
            if (line) {
                uint8_t const* start = position;
                while (*position != CR)
                    ++position;
                text = StringRef { start, uint32_t(position - start) };
            } else {
                text = read_text_item(position, buffer);
            }
            if (is_string_kind(target.kind))
                store_string(target, text);
            else
                store_number(target, read_number(reinterpret_cast<char const*>(text.text), text.length, lower_case_option()));
            no_question = !no_question;
            continue;
        }
        }
        // A prompt item: no question mark for the next variable, and the
        // next variable reads a new reply.
        no_question = true;
        reply[0] = CR;
        position = reply;
    }
}

void exec_read(uint8_t const*& p)
{
    if (*p == '#') {
        ++p;
        input_from_channel(p);
        return;
    }
    for (;;) {
        skip_spaces(p);
        if (is_end_of_statement(*p))
            return;
        read_data_item(item_target(p));
        skip_spaces(p);
        if (*p != ',')
            return;
        ++p;
    }
}

void restore_data()
{
    set_data_pointer(data_from(followed_pointer(vb_word(vb::PAGE), 1)));
}

void exec_restore(uint8_t const*& p)
{
    if (*p == token(Token::Error)) {
        ++p;
        exec_restore_error(p);
        return;
    }
    if (is_end_of_statement(*p)) {
        restore_data();
        return;
    }
    int32_t number;
    if (*p == token(Token::LineNumber)) {
        number = decode_line_number(p + 1);
        p += 4;
    } else {
        number = eval_factor_integer(p);
    }
    set_data_pointer(data_from(find_program_line(number)));
}

void exec_vdu(uint8_t const*& p)
{
    for (;;) {
        skip_spaces(p);
        if (is_end_of_statement(*p))
            return;
        int32_t value = eval_integer(p);
        skip_spaces(p);
        oswrch(uint8_t(value));
        if (*p == ';') {
            ++p;
            oswrch(uint8_t(value >> 8));
        } else if (*p == '|') {
            ++p;
            for (int i = 0; i < 9; ++i)
                oswrch(0);
        } else if (*p == ',') {
            ++p;
        }
    }
}

void exec_width(uint8_t const*& p)
{
    g_variable_block[vb::WIDTH] = uint8_t(eval_integer(p));
}

void exec_cls(uint8_t const*& p)
{
    oswrch(12);
    set_output_count(0);
}

void exec_bput(uint8_t const*& p)
{
    if (*p != '#')
        raise(Error::MissingHash);
    ++p;
    int32_t channel = channel_operand(p);
    skip_spaces(p);
    if (*p != ',')
        raise(Error::MissingComma);
    ++p;
    Value v = eval_expression(p);
    if (!v.is_string) {
        channel_put(channel, uint8_t(integer_of(pack(v))));
        return;
    }
    put_bytes(channel, v.string.text, v.string.length);
    skip_spaces(p);
    if (*p == ';') {
        ++p;
        return;
    }
    channel_put(channel, 10);
}

void exec_close(uint8_t const*& p)
{
    if (*p != '#')
        raise(Error::MissingHash);
    ++p;
    close_channel(channel_operand(p));
}

}
