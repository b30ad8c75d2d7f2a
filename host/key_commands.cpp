// The keyboard's star commands: *KEY, *FX and *ESC.

#include "host/keyboard.h"

#include "core/errors.h"
#include "core/memory.h"
#include "files/star.h"
#include "system/sound.h"

#include <cstring>

namespace zub {

namespace {

constexpr uint8_t CR = 13;

// The function-key strings: 24 strings packed in 256 bytes, each a length
// byte and its characters.
constexpr uint32_t KEY_STRINGS = 24;
constexpr uint32_t KEY_AREA = 256;

uint8_t const* skip_spaces(uint8_t const* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

uint32_t read_decimal(uint8_t const*& p)
{
    p = skip_spaces(p);
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + uint32_t(*p++ - '0');
        // Any number this large is already too large; it must not wrap.
        if (value > 0xFFFFFF)
            value = 0xFFFFFF;
    }
    return value;
}

// A hexadecimal number after an optional leading O; nothing readable is 0.
uint32_t read_on_off_number(uint8_t const* p)
{
    p = skip_spaces(p);
    if ((*p & 0xDF) == 'O')
        ++p;
    uint32_t value = 0;
    for (;; ++p) {
        uint8_t c = *p;
        uint8_t upper = c & 0xDF;
        if (c >= '0' && c <= '9')
            value = value * 16 + uint32_t(c - '0');
        else if (upper >= 'A' && upper <= 'F')
            value = value * 16 + uint32_t(upper - 'A' + 10);
        else
            return value;
    }
}

// The end of the packed strings, or 0 when walking them leaves the area.
uint32_t key_area_end(uint8_t const* area)
{
    uint32_t offset = 0;
    for (uint32_t i = 0; i < KEY_STRINGS; ++i) {
        if (offset >= KEY_AREA)
            return 0;
        offset += 1 + area[offset];
    }
    return offset <= KEY_AREA ? offset : 0;
}

}

void key_command(uint8_t const* args)
{
    uint8_t* area = address_of(g_memory.base + workspace::FUNCTION_KEYS);
    uint32_t end = key_area_end(area);
    if (end == 0) {
        std::memset(area, 0, KEY_STRINGS);
        end = KEY_STRINGS;
    }
    uint32_t number = read_decimal(args);
    args = skip_spaces(args);
    if (number >= KEY_STRINGS)
        raise(Error::BadKey);

    // The text: to the closing quote, or to the end of the line.
    uint8_t const* text = args;
    uint8_t const* text_end;
    bool terminated = true;
    if (*text == '"') {
        ++text;
        text_end = text;
        while (*text_end != '"' && *text_end != CR)
            ++text_end;
        terminated = *text_end == '"';
    } else {
        text_end = text;
        while (*text_end != CR)
            ++text_end;
    }

    // The strings after string n make way: the new characters go into the
    // room that opens behind string n's length byte.
    uint32_t start = 0;
    for (uint32_t i = 0; i < number; ++i)
        start += 1 + area[start];
    uint32_t old_end = start + 1 + area[start];
    uint8_t tail[KEY_AREA];
    uint32_t tail_length = end - old_end;
    std::memcpy(tail, area + old_end, tail_length);

    uint32_t room = KEY_AREA - (start + 1) - tail_length;
    uint32_t length = 0;
    uint8_t const* q = text;
    while (q < text_end && length < room) {
        uint8_t c = *q++;
        if (c == '|')
            c = translate_escape(q, text_end);
        area[start + 1 + length++] = c;
    }
    if (q < text_end)
        terminated = false;
    area[start] = uint8_t(length);
    std::memcpy(area + start + 1 + length, tail, tail_length);
    if (!terminated)
        raise(Error::BadString);
}

void fx_command(uint8_t const* args)
{
    uint32_t a = read_decimal(args);
    args = skip_spaces(args);
    if (*args == ',')
        ++args;
    uint32_t b = read_decimal(args);
    if (a == 15 && b == 0)
        silence_all_sound();
    if (a == 21 && b >= 4 && b <= 7)
        silence_sound_channel(b - 4);
    if (a == 15 || (a == 21 && b == 0))
        flush_key_queue();
}

void esc_command(uint8_t const* args)
{
    if (read_on_off_number(args) == 0)
        clear_host_flags(host_flag::ESCAPE_DISABLED);
    else
        set_host_flags(host_flag::ESCAPE_DISABLED);
}

}
