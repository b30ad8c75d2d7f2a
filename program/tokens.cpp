#include "program/tokens.h"

#include <array>

namespace zub {

namespace {

// The first entry in table order for each byte, so COLOUR, not COLOR, lists
// 0xFB; null where no entry has the byte.
constexpr std::array<char const*, 256> make_keyword_texts()
{
    std::array<char const*, 256> texts {};
    for (size_t i = 0; i + 1 < KEYWORD_COUNT; ++i) {
        if (!texts[KEYWORDS[i].token])
            texts[KEYWORDS[i].token] = KEYWORDS[i].text;
    }
    return texts;
}

constexpr std::array<char const*, 256> s_keyword_texts = make_keyword_texts();

constexpr bool every_token_has_one_byte()
{
    // Each of 0x01..0x0C and 0x80..0xFF but 0x8D is named by exactly one
    // entry, COLOR apart; no other byte is.
    int seen[256] = {};
    for (size_t i = 0; i + 1 < KEYWORD_COUNT; ++i)
        ++seen[KEYWORDS[i].token];
    for (int b = 0; b < 256; ++b) {
        bool token = (b >= 0x01 && b <= 0x0C) || (b >= 0x80 && b != 0x8D);
        int expected = b == 0xFB ? 2 : token ? 1 : 0;
        if (seen[b] != expected)
            return false;
    }
    return true;
}

static_assert(every_token_has_one_byte(), "the keyword table names every token once");
static_assert(KEYWORDS[KEYWORD_COUNT - 1].token == 0xFF && KEYWORDS[KEYWORD_COUNT - 1].text[0] == '\xFF',
              "the table ends with the end entry");
static_assert(s_keyword_texts[0xFB][4] == 'U', "COLOUR is listed, not COLOR");

}

char const* token_text(uint8_t byte)
{
    if (byte >= 0x0A && byte < 0x80)
        return nullptr;
    return s_keyword_texts[byte];
}

char const* keyword_text(uint8_t byte)
{
    return s_keyword_texts[byte];
}

uint8_t* validate_image(uint8_t* start)
{
    uint8_t* line = start;
    while (uint8_t length = line[0]) {
        // A line shorter than its own length, number and CR would overlap the
        // next one; it cannot be walked or executed soundly.
        if (length < LINE_OVERHEAD)
            return nullptr;
        line += length;
        if (line[-1] != 0x0D)
            return nullptr;
    }
    line[1] = 0xFF;
    line[2] = 0xFF;
    return line + 3;
}

uint8_t* validate_image(uint8_t* start, uint8_t const* end)
{
    uint8_t* line = start;
    for (;;) {
        if (end - line < 3)
            return nullptr;
        uint8_t length = line[0];
        if (length == 0)
            break;
        if (length < LINE_OVERHEAD || end - line < length)
            return nullptr;
        line += length;
        if (line[-1] != 0x0D)
            return nullptr;
    }
    line[1] = 0xFF;
    line[2] = 0xFF;
    return line + 3;
}

}
