#include "engine/trap.h"

#include "core/errors.h"
#include "core/memory.h"
#include "engine/interpreter.h"
#include "engine/output.h"
#include "engine/stack.h"
#include "files/channels.h"
#include "program/tokens.h"
#include "values/evaluator.h"

#include <cstring>

namespace zub {

char const BANNER[] = "ZUB BASIC run-time engine version " ZUB_VERSION "\r\n";

namespace {

BasicError out_of_range_error()
{
    return BasicError { error_number(Error::AddressOutOfRange), error_message(Error::AddressOutOfRange) };
}

uint8_t* input_buffer()
{
    return followed_pointer(vb_word(vb::INPUT_BUFFER), 256);
}

// Walks the lines from [start] for the one holding [address]: the first
// line whose end lies beyond it. Notes the last library header passed. The
// walk stops at the end marker and never leaves the committed memory, so a
// damaged image cannot take it astray.
bool walk_lines(uint8_t const* start, uint32_t address, Location& where)
{
    uint8_t const* end = readable_end(start);
    uint8_t const* header = nullptr;
    for (uint8_t const* line = start; line_fits(line, end) && line[0] != 0; line += line[0]) {
        if (line[0] > 4 && line[3] == 0)
            header = line + 4;
        if (text_address(line) + line[0] > address) {
            where.line = line_number(line);
            where.library = header;
            return true;
        }
    }
    return false;
}

}

void restore_error_local()
{
    set_vb_word(vb::ERROR_LOCAL, frame_word(1));
    set_vb_word(vb::ERROR_HANDLER, frame_word(2));
    pop_frame(ERROR_LOCAL_FRAME);
}

Location locate(uint32_t address)
{
    Location where;
    // PAGE and the library start may have been written by the program: a
    // walk from a place that cannot be read finds nothing.
    uint32_t page = vb_word(vb::PAGE);
    if (page <= address && walk_lines(address_of(page), address, where))
        return where;
    // A text address below the library area (a handler's text in a buffer,
    // say) lies in no library, though the first library line ends beyond it.
    uint32_t library = vb_word(vb::LIBRARY);
    if (library != 0 && library <= address && walk_lines(address_of(library), address, where))
        return where;
    return Location {};
}

void print_location(Location const& where)
{
    if (where.line != 0) {
        output_text(" at line ");
        output_line_number(where.line);
    }
    if (where.library) {
        output_text(" in library ");
        uint8_t const* end = readable_end(where.library);
        for (uint8_t const* c = where.library; c < end && *c != 13; ++c)
            output_byte(*c);
    }
}

uint8_t const* error_routine(BasicError const& raised)
{
    // The stack is reset to a level and the handler entered at an address
    // read from the variable block, which the program can write. A level
    // that cannot top the stack leaves the stack where it is, and a handler
    // that cannot be read is not entered; either way the error becomes
    // "Address out of range", so the program learns of it.
    BasicError error = raised;
    uint32_t level = vb_word(vb::ERROR_LOCAL);
    uint32_t reset = level != 0 ? level : vb_word(vb::HIMEM);
    if (valid_stack_top(reset))
        g_stack_pointer = reset;
    else if (error.number != 0)
        error = out_of_range_error();
    uint32_t handler = vb_word(vb::ERROR_HANDLER);
    bool trapped = error.number != 0 && handler != 0;
    if (trapped && !followable_pointer(handler, 1)) {
        error = out_of_range_error();
        trapped = false;
    }
    // Programs read the message through its 32-bit address: a message kept
    // anywhere else is copied to a place of its own in the engine's data.
    static char s_message[256];
    char const* message = error.message;
    if (reinterpret_cast<uintptr_t>(message) + sizeof s_message > PROGRAM_ADDRESS_LIMIT) [[unlikely]] {
        std::strncpy(s_message, message, sizeof s_message - 1);
        message = s_message;
    }
    set_error_message(message);
    g_variable_block[vb::ERR] = error.number;
    Location where = locate(vb_word(vb::CURRENT));
    set_vb_half(vb::ERL, where.line);

    if (trapped)
        return followable_pointer(handler, 1);

    reset_stack();
    set_vb_half(vb::TRACE, 0);
    reset_output_state();
    try {
        output_newline();
        output_listed(error.message);
        print_location(where);
        if (vb_word(vb::CURRENT) >= vb_word(vb::PAGE))
            close_channel(0);
        output_newline();
    } catch (BasicError const& failure) {
        // The report's own output can fail (the spool file on a full disk,
        // which then stops spooling): that error cannot be reported in turn.
        // The report ends on its line as usual.
        Unwind how;
        if (is_unwind(failure, how))
            raise(failure.number, failure.message);
        try {
            output_newline();
        } catch (BasicError const&) {
        }
    }
    return nullptr;
}

bool trapped_in_function(BasicError const& error, uint32_t fn_frame)
{
    Unwind how;
    if (is_unwind(error, how) || error.number == 0 || vb_word(vb::ERROR_HANDLER) == 0)
        return false;
    // The ON ERROR LOCAL frame lies below the FN frame when it was pushed by
    // this call of the function.
    uint32_t level = vb_word(vb::ERROR_LOCAL);
    return level != 0 && level < fn_frame;
}

void exec_on_error(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p == uint8_t(Token::Off)) {
        set_vb_word(vb::ERROR_HANDLER, 0);
        set_vb_word(vb::ERROR_LOCAL, 0);
    } else if (*p == uint8_t(Token::Local)) {
        push_frame(Frame::ErrorLocal, ERROR_LOCAL_FRAME);
        set_frame_word(1, vb_word(vb::ERROR_LOCAL));
        set_frame_word(2, vb_word(vb::ERROR_HANDLER));
        set_vb_word(vb::ERROR_HANDLER, text_address(p + 1));
        set_vb_word(vb::ERROR_LOCAL, g_stack_pointer);
    } else {
        set_vb_word(vb::ERROR_HANDLER, text_address(p));
        set_vb_word(vb::ERROR_LOCAL, 0);
    }
    // The rest of the line is the handler, not run now.
    while (*p != 13)
        ++p;
}

void exec_restore_error(uint8_t const*& p)
{
    if (top_frame() != Frame::ErrorLocal)
        raise(Error::OnErrorNotLocal);
    restore_error_local();
}

void exec_error(uint8_t const*& p)
{
    int32_t number = eval_integer(p);
    skip_spaces(p);
    if (*p != ',')
        raise(Error::MissingComma);
    ++p;
    StringRef message = eval_string(p);
    // The message stays in the input buffer until it is next used.
    uint8_t* buffer = input_buffer();
    std::memmove(buffer, message.text, message.length);
    buffer[message.length] = 0;
    raise(uint8_t(number), reinterpret_cast<char const*>(buffer));
}

void exec_report(uint8_t const*& p)
{
    char message[256];
    copy_error_message(message);
    output_listed(message);
}

}
