/*
 * Passes each character through output_byte, which keeps COUNT and breaks lines at WIDTH, so the
 * text, space and listing helpers need no counting of their own.
 */
#include "engine/output.h"

#include "core/memory.h"
#include "program/tokens.h"
#include "screen/vdu.h"

namespace zub {

void output_byte(uint8_t byte)
{
    oswrch(byte);
    if (byte > 13) [[likely]] {
        uint32_t count = vb_word(vb::COUNT) + 1;
        set_vb_word(vb::COUNT, count);
        uint8_t width = g_variable_block[vb::WIDTH];
        // With WIDTH 40 the fortieth character of a line is printed first, then the break. The
        // nested calls end there: CR zeroes COUNT and LF is below 13, so neither reaches this
        // test.
        if (width != 0 && uint8_t(count) == width) [[unlikely]]
            output_newline();
    } else if (byte == 13) {
        set_vb_word(vb::COUNT, 0);
    }
}

void output_newline()
{
    output_byte(13);
    output_byte(10);
}

void output_bytes(uint8_t const* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        output_byte(text[i]);
}

void output_text(char const* text)
{
    while (*text)
        output_byte(uint8_t(*text++));
}

void output_spaces(uint32_t count)
{
    while (count-- > 0)
        output_byte(' ');
}

void output_listed(char const* message)
{
    list_message(message, [](uint8_t b) { output_byte(b); });
}

void output_line_number(uint16_t number)
{
    list_line_number(number, [](uint8_t b) { output_byte(b); });
}

uint32_t output_count()
{
    return vb_word(vb::COUNT);
}

void set_output_count(uint32_t count)
{
    set_vb_word(vb::COUNT, count);
}

}
