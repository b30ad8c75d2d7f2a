#include "host/clipboard.h"

#include "host/sdl_library.h"
#include "screen/font.h"
#include "screen/vdu.h"

#include <new>

namespace zub {

namespace {

// The caption of the clipboard's message boxes.
constexpr char const* CAPTION = "ZUBWin";

void append_utf8(std::string& out, uint32_t u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | u >> 6);
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | u >> 12);
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// The text in UTF-8, as the clipboard takes it. A code with no character
// of its own (a control code, an unused code of the set) keeps its value.
std::string to_utf8(std::string const& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        uint8_t code = uint8_t(c);
        uint32_t u = code == 13 || code == 10 ? code : unicode_of_code(code, CharSet::Ansi);
        append_utf8(out, u ? u : code);
    }
    return out;
}

void warn(char const* text)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, CAPTION, text, nullptr);
}

}

std::string screen_text()
{
    uint8_t const* map = g_character_map;
    if (!map)
        return "";
    int32_t last = MAP_SIZE;
    while (last > 0 && map[last - 1] == ' ')
        --last;
    std::string text;
    if (last == 0)
        return text;
    int32_t rows = (last - 1) / MAP_COLUMNS + 1;
    for (int32_t row = 0; row < rows; ++row) {
        uint8_t const* cells = map + row * MAP_COLUMNS;
        int32_t length = MAP_COLUMNS;
        while (length > 0 && cells[length - 1] == ' ')
            --length;
        text.append(reinterpret_cast<char const*>(cells), size_t(length));
        text += "\r\n";
    }
    // The copy is a text ended by a 0 byte.
    size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

void copy_screen_text()
{
    std::string text;
    try {
        text = to_utf8(screen_text());
    } catch (std::bad_alloc const&) {
        warn("Could not allocate clipboard memory");
        return;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0)
        warn("Could not open clipboard");
}

}
