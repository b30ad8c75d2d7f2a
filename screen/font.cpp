#include "screen/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace zub {

bool has_family(FcPattern* match, char const* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<FcChar8 const*>(family)) == 0)
            return true;
    }
    return false;
}

namespace {

// The built-in 8 x 8 shapes of codes 0..127, top row first.
constexpr uint8_t s_shapes[128][8] = {
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, // 0, blank
    { 0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E }, // 1, a smiling face
    { 0x7E, 0xFF, 0xDB, 0xFF, 0xC3, 0xE7, 0xFF, 0x7E }, // 2, a solid smiling face
    { 0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0x00 }, // 3, a heart
    { 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00 }, // 4, a diamond
    { 0x38, 0x7C, 0x38, 0xFE, 0xFE, 0xD6, 0x10, 0x38 }, // 5, a club
    { 0x10, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x10, 0x38 }, // 6, a spade
    { 0x00, 0x00, 0x18, 0x3C, 0x3C, 0x18, 0x00, 0x00 }, // 7, a bullet
    { 0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF }, // 8, an inverse bullet
    { 0x00, 0x3C, 0x66, 0x42, 0x42, 0x66, 0x3C, 0x00 }, // 9, a circle
    { 0xFF, 0xC3, 0x99, 0xBD, 0xBD, 0x99, 0xC3, 0xFF }, // 10, an inverse circle
    { 0x0F, 0x07, 0x0F, 0x7D, 0xCC, 0xCC, 0xCC, 0x78 }, // 11, the male sign
    { 0x3C, 0x66, 0x66, 0x66, 0x3C, 0x18, 0x7E, 0x18 }, // 12, the female sign
    { 0x3F, 0x33, 0x3F, 0x30, 0x30, 0x70, 0xF0, 0xE0 }, // 13, a note
    { 0x7F, 0x63, 0x7F, 0x63, 0x63, 0x67, 0xE6, 0xC0 }, // 14, two notes
    { 0x99, 0x5A, 0x3C, 0xE7, 0xE7, 0x3C, 0x5A, 0x99 }, // 15, a sun
    { 0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00 }, // 16, a triangle pointing right
    { 0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00 }, // 17, a triangle pointing left
    { 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x7E, 0x3C, 0x18 }, // 18, an up-down arrow
    { 0x66, 0x66, 0x66, 0x66, 0x66, 0x00, 0x66, 0x00 }, // 19, a double exclamation mark
    { 0x7F, 0xDB, 0xDB, 0x7B, 0x1B, 0x1B, 0x1B, 0x00 }, // 20, a pilcrow
    { 0x3E, 0x63, 0x38, 0x6C, 0x6C, 0x38, 0xCC, 0x78 }, // 21, a section sign
    { 0x00, 0x00, 0x00, 0x00, 0x7E, 0x7E, 0x7E, 0x00 }, // 22, a thick bar
    { 0x18, 0x3C, 0x7E, 0x18, 0x7E, 0x3C, 0x18, 0xFF }, // 23, an up-down arrow on a base
    { 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x00 }, // 24, an up arrow
    { 0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x00 }, // 25, a down arrow
    { 0x00, 0x18, 0x0C, 0xFE, 0x0C, 0x18, 0x00, 0x00 }, // 26, a right arrow
    { 0x00, 0x30, 0x60, 0xFE, 0x60, 0x30, 0x00, 0x00 }, // 27, a left arrow
    { 0x00, 0x00, 0xC0, 0xC0, 0xC0, 0xFE, 0x00, 0x00 }, // 28, a right angle
    { 0x00, 0x24, 0x66, 0xFF, 0x66, 0x24, 0x00, 0x00 }, // 29, a left-right arrow
    { 0x00, 0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x00, 0x00 }, // 30, a triangle pointing up
    { 0x00, 0xFF, 0xFF, 0x7E, 0x3C, 0x18, 0x00, 0x00 }, // 31, a triangle pointing down
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, // space
    { 0x18, 0x3C, 0x3C, 0x18, 0x18, 0x00, 0x18, 0x00 }, // !
    { 0x6C, 0x6C, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00 }, // "
    { 0x6C, 0x6C, 0xFE, 0x6C, 0xFE, 0x6C, 0x6C, 0x00 }, // #
    { 0x30, 0x7C, 0xC0, 0x78, 0x0C, 0xF8, 0x30, 0x00 }, // $
    { 0x00, 0xC6, 0xCC, 0x18, 0x30, 0x66, 0xC6, 0x00 }, // %
    { 0x38, 0x6C, 0x38, 0x76, 0xDC, 0xCC, 0x76, 0x00 }, // &
    { 0x60, 0x60, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00 }, // '
    { 0x18, 0x30, 0x60, 0x60, 0x60, 0x30, 0x18, 0x00 }, // (
    { 0x60, 0x30, 0x18, 0x18, 0x18, 0x30, 0x60, 0x00 }, // )
    { 0x00, 0x66, 0x3C, 0xFF, 0x3C, 0x66, 0x00, 0x00 }, // *
    { 0x00, 0x30, 0x30, 0xFC, 0x30, 0x30, 0x00, 0x00 }, // +
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x30, 0x60 }, // ,
    { 0x00, 0x00, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x00 }, // -
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x30, 0x00 }, // .
    { 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x80, 0x00 }, // /
    { 0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00 }, // 0
    { 0x30, 0x70, 0x30, 0x30, 0x30, 0x30, 0xFC, 0x00 }, // 1
    { 0x78, 0xCC, 0x0C, 0x38, 0x60, 0xCC, 0xFC, 0x00 }, // 2
    { 0x78, 0xCC, 0x0C, 0x38, 0x0C, 0xCC, 0x78, 0x00 }, // 3
    { 0x1C, 0x3C, 0x6C, 0xCC, 0xFE, 0x0C, 0x1E, 0x00 }, // 4
    { 0xFC, 0xC0, 0xF8, 0x0C, 0x0C, 0xCC, 0x78, 0x00 }, // 5
    { 0x38, 0x60, 0xC0, 0xF8, 0xCC, 0xCC, 0x78, 0x00 }, // 6
    { 0xFC, 0xCC, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00 }, // 7
    { 0x78, 0xCC, 0xCC, 0x78, 0xCC, 0xCC, 0x78, 0x00 }, // 8
    { 0x78, 0xCC, 0xCC, 0x7C, 0x0C, 0x18, 0x70, 0x00 }, // 9
    { 0x00, 0x30, 0x30, 0x00, 0x00, 0x30, 0x30, 0x00 }, // :
    { 0x00, 0x30, 0x30, 0x00, 0x00, 0x30, 0x30, 0x60 }, // ;
    { 0x18, 0x30, 0x60, 0xC0, 0x60, 0x30, 0x18, 0x00 }, // <
    { 0x00, 0x00, 0xFC, 0x00, 0x00, 0xFC, 0x00, 0x00 }, // =
    { 0x60, 0x30, 0x18, 0x0C, 0x18, 0x30, 0x60, 0x00 }, // >
    { 0x78, 0xCC, 0x0C, 0x18, 0x30, 0x00, 0x30, 0x00 }, // ?
    { 0x7C, 0xC6, 0xDE, 0xDE, 0xDE, 0xC0, 0x78, 0x00 }, // @
    { 0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00 }, // A
    { 0xFC, 0x66, 0x66, 0x7C, 0x66, 0x66, 0xFC, 0x00 }, // B
    { 0x3C, 0x66, 0xC0, 0xC0, 0xC0, 0x66, 0x3C, 0x00 }, // C
    { 0xF8, 0x6C, 0x66, 0x66, 0x66, 0x6C, 0xF8, 0x00 }, // D
    { 0xFE, 0x62, 0x68, 0x78, 0x68, 0x62, 0xFE, 0x00 }, // E
    { 0xFE, 0x62, 0x68, 0x78, 0x68, 0x60, 0xF0, 0x00 }, // F
    { 0x3C, 0x66, 0xC0, 0xC0, 0xCE, 0x66, 0x3E, 0x00 }, // G
    { 0xCC, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0xCC, 0x00 }, // H
    { 0x78, 0x30, 0x30, 0x30, 0x30, 0x30, 0x78, 0x00 }, // I
    { 0x1E, 0x0C, 0x0C, 0x0C, 0xCC, 0xCC, 0x78, 0x00 }, // J
    { 0xE6, 0x66, 0x6C, 0x78, 0x6C, 0x66, 0xE6, 0x00 }, // K
    { 0xF0, 0x60, 0x60, 0x60, 0x62, 0x66, 0xFE, 0x00 }, // L
    { 0xC6, 0xEE, 0xFE, 0xFE, 0xD6, 0xC6, 0xC6, 0x00 }, // M
    { 0xC6, 0xE6, 0xF6, 0xDE, 0xCE, 0xC6, 0xC6, 0x00 }, // N
    { 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x00 }, // O
    { 0xFC, 0x66, 0x66, 0x7C, 0x60, 0x60, 0xF0, 0x00 }, // P
    { 0x78, 0xCC, 0xCC, 0xCC, 0xDC, 0x78, 0x1C, 0x00 }, // Q
    { 0xFC, 0x66, 0x66, 0x7C, 0x6C, 0x66, 0xE6, 0x00 }, // R
    { 0x78, 0xCC, 0xE0, 0x70, 0x1C, 0xCC, 0x78, 0x00 }, // S
    { 0xFC, 0xB4, 0x30, 0x30, 0x30, 0x30, 0x78, 0x00 }, // T
    { 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFC, 0x00 }, // U
    { 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x78, 0x30, 0x00 }, // V
    { 0xC6, 0xC6, 0xC6, 0xD6, 0xFE, 0xEE, 0xC6, 0x00 }, // W
    { 0xC6, 0xC6, 0x6C, 0x38, 0x38, 0x6C, 0xC6, 0x00 }, // X
    { 0xCC, 0xCC, 0xCC, 0x78, 0x30, 0x30, 0x78, 0x00 }, // Y
    { 0xFE, 0xC6, 0x8C, 0x18, 0x32, 0x66, 0xFE, 0x00 }, // Z
    { 0x78, 0x60, 0x60, 0x60, 0x60, 0x60, 0x78, 0x00 }, // [
    { 0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x02, 0x00 }, // backslash
    { 0x78, 0x18, 0x18, 0x18, 0x18, 0x18, 0x78, 0x00 }, // ]
    { 0x10, 0x38, 0x6C, 0xC6, 0x00, 0x00, 0x00, 0x00 }, // ^
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF }, // _
    { 0x30, 0x30, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00 }, // `
    { 0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00 }, // a
    { 0xE0, 0x60, 0x60, 0x7C, 0x66, 0x66, 0xDC, 0x00 }, // b
    { 0x00, 0x00, 0x78, 0xCC, 0xC0, 0xCC, 0x78, 0x00 }, // c
    { 0x1C, 0x0C, 0x0C, 0x7C, 0xCC, 0xCC, 0x76, 0x00 }, // d
    { 0x00, 0x00, 0x78, 0xCC, 0xFC, 0xC0, 0x78, 0x00 }, // e
    { 0x38, 0x6C, 0x60, 0xF0, 0x60, 0x60, 0xF0, 0x00 }, // f
    { 0x00, 0x00, 0x76, 0xCC, 0xCC, 0x7C, 0x0C, 0xF8 }, // g
    { 0xE0, 0x60, 0x6C, 0x76, 0x66, 0x66, 0xE6, 0x00 }, // h
    { 0x30, 0x00, 0x70, 0x30, 0x30, 0x30, 0x78, 0x00 }, // i
    { 0x0C, 0x00, 0x0C, 0x0C, 0x0C, 0xCC, 0xCC, 0x78 }, // j
    { 0xE0, 0x60, 0x66, 0x6C, 0x78, 0x6C, 0xE6, 0x00 }, // k
    { 0x70, 0x30, 0x30, 0x30, 0x30, 0x30, 0x78, 0x00 }, // l
    { 0x00, 0x00, 0xCC, 0xFE, 0xFE, 0xD6, 0xC6, 0x00 }, // m
    { 0x00, 0x00, 0xF8, 0xCC, 0xCC, 0xCC, 0xCC, 0x00 }, // n
    { 0x00, 0x00, 0x78, 0xCC, 0xCC, 0xCC, 0x78, 0x00 }, // o
    { 0x00, 0x00, 0xDC, 0x66, 0x66, 0x7C, 0x60, 0xF0 }, // p
    { 0x00, 0x00, 0x76, 0xCC, 0xCC, 0x7C, 0x0C, 0x1E }, // q
    { 0x00, 0x00, 0xDC, 0x76, 0x66, 0x60, 0xF0, 0x00 }, // r
    { 0x00, 0x00, 0x7C, 0xC0, 0x78, 0x0C, 0xF8, 0x00 }, // s
    { 0x10, 0x30, 0x7C, 0x30, 0x30, 0x34, 0x18, 0x00 }, // t
    { 0x00, 0x00, 0xCC, 0xCC, 0xCC, 0xCC, 0x76, 0x00 }, // u
    { 0x00, 0x00, 0xCC, 0xCC, 0xCC, 0x78, 0x30, 0x00 }, // v
    { 0x00, 0x00, 0xC6, 0xD6, 0xFE, 0xFE, 0x6C, 0x00 }, // w
    { 0x00, 0x00, 0xC6, 0x6C, 0x38, 0x6C, 0xC6, 0x00 }, // x
    { 0x00, 0x00, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C, 0xF8 }, // y
    { 0x00, 0x00, 0xFC, 0x98, 0x30, 0x64, 0xFC, 0x00 }, // z
    { 0x1C, 0x30, 0x30, 0xE0, 0x30, 0x30, 0x1C, 0x00 }, // {
    { 0x18, 0x18, 0x18, 0x00, 0x18, 0x18, 0x18, 0x00 }, // |
    { 0xE0, 0x30, 0x30, 0x1C, 0x30, 0x30, 0xE0, 0x00 }, // }
    { 0x76, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, // ~
    { 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0x00 }, // 127, a house
};

// Unicode characters of the ANSI codes 128..159; 0 where the set has none.
constexpr uint16_t s_ansi_high_controls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Unicode characters of the OEM codes 0..31 (the symbols) and 128..255.
constexpr uint16_t s_oem_low[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t s_oem_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr uint16_t OEM_HOUSE = 0x2302;

// Cells larger than the shadow screen are of no use; the limit keeps a
// huge *FONT size from asking for masks of many megabytes.
constexpr int32_t MAX_CELL = 1200;

// What fontconfig found for a family.
struct FaceFile {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// Where a face is looked for: the system's font configuration, or only
// its font folders.
enum class FontSearch : uint8_t { System, Folders };

// The font folders and caches the system's configuration names, without
// its configuration files: reading those is most of the cost of a short
// run, and the screen font, a family the engine chooses itself, needs none
// of their rules. Null when the environment names a configuration of its
// own, which is then followed, or this one cannot be made.
FcConfig* folders_config()
{
    static FcConfig* s_config = [] () -> FcConfig* {
        if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH") || std::getenv("FONTCONFIG_SYSROOT"))
            return nullptr;
        static char const XML[] = "<?xml version=\"1.0\"?><fontconfig>"
                                  "<dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>"
                                  "<dir prefix=\"xdg\">fonts</dir><dir>~/.fonts</dir>"
                                  "<cachedir>/var/cache/fontconfig</cachedir>"
                                  "<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
        FcConfig* config = FcConfigCreate();
        if (config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<FcChar8 const*>(XML), FcFalse)
            && FcConfigBuildFonts(config))
            return config;
        if (config)
            FcConfigDestroy(config);
        return nullptr;
    }();
    return s_config;
}

// Finds the file of [family] nearest to [weight], [slant] and [pixel_size]
// as [search] says; empty when the best match is another family.
std::optional<FaceFile> find_face(char const* family, int weight, int slant, double pixel_size,
                                  FontSearch search = FontSearch::System)
{
    static std::mutex s_mutex;
    std::lock_guard lock(s_mutex);
    FcConfig* config = nullptr;
    if (search == FontSearch::Folders) {
        config = folders_config();
        if (!config)
            return std::nullopt;
    } else if (!FcInit()) {
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::optional<FaceFile> found;
    if (match) {
        FcChar8* file = nullptr;
        if (has_family(match, family) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FaceFile face;
            face.file = reinterpret_cast<char const*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &face.index) != FcResultMatch)
                face.index = 0;
            if (FcPatternGetInteger(match, FC_WEIGHT, 0, &face.weight) != FcResultMatch)
                face.weight = FC_WEIGHT_REGULAR;
            if (FcPatternGetInteger(match, FC_SLANT, 0, &face.slant) != FcResultMatch)
                face.slant = FC_SLANT_ROMAN;
            found = face;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

// An open FreeType face, closed with its library.
class FaceHandle {
public:
    bool open(FaceFile const& file)
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return false;
        }
        if (FT_New_Face(m_library, file.file.c_str(), file.index, &m_face) != 0) {
            m_face = nullptr;
            return false;
        }
        return true;
    }
    ~FaceHandle()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FT_Face face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// A rendered glyph as one byte per pixel (0 or 1) in a box of the face's
// advance by its line height, the baseline at [ascent].
struct Raster {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;

    void reset(int32_t w, int32_t h)
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h), 0);
    }
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    // Copies the face's current rendered glyph, its origin at ([x0], the
    // baseline [ascent]); what falls outside the box is dropped.
    void put(FT_GlyphSlot slot, int32_t x0, int32_t ascent)
    {
        FT_Bitmap const& bitmap = slot->bitmap;
        int32_t left = x0 + slot->bitmap_left;
        int32_t top = ascent - slot->bitmap_top;
        for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
            int32_t y = top + row;
            if (y < 0 || y >= height)
                continue;
            uint8_t const* src = bitmap.buffer + row * bitmap.pitch;
            for (int32_t col = 0; col < int32_t(bitmap.width); ++col) {
                int32_t x = left + col;
                if (x < 0 || x >= width)
                    continue;
                bool set = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col >> 3] & (0x80 >> (col & 7))) != 0
                                                                   : src[col] >= 128;
                if (set)
                    pixels[size_t(y) * size_t(width) + size_t(x)] = 1;
            }
        }
    }

    // The first and last columns holding ink; empty when there is none.
    bool ink_columns(int32_t& first, int32_t& last) const
    {
        first = width;
        last = -1;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (at(x, y)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return last >= first;
    }
};

// Fits a glyph [source_width] wide into [width] columns: map[i] is the
// source column of column i. A glyph whose ink fits keeps its shape, moved
// as little as possible from the centred window; a wider one is squeezed.
void fit_columns(Raster const& raster, int32_t width, std::vector<int32_t>& map)
{
    int32_t source_width = raster.width;
    map.resize(size_t(width));
    if (width >= source_width) {
        int32_t pad = (width - source_width) / 2;
        for (int32_t i = 0; i < width; ++i)
            map[size_t(i)] = i - pad < source_width ? i - pad : -1;
        return;
    }
    int32_t first, last;
    int32_t offset = (source_width - width) / 2;
    if (!raster.ink_columns(first, last) || last - first + 1 <= width) {
        if (last >= first)
            offset = std::min(std::max(offset, last - width + 1), first);
        for (int32_t i = 0; i < width; ++i)
            map[size_t(i)] = offset + i;
        return;
    }
    int32_t span = last - first + 1;
    for (int32_t i = 0; i < width; ++i)
        map[size_t(i)] = first + (i * span + span / 2) / width;
}

// The strike of a bitmap face for cells [cell_height] high: the one of that
// height, else the tallest dividing it, else the tallest below it, else the
// shortest.
int choose_strike(FT_Face face, int32_t cell_height)
{
    int exact = -1, divisor = -1, below = -1, shortest = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        int32_t h = face->available_sizes[i].height;
        auto taller = [&](int best) { return best < 0 || h > face->available_sizes[best].height; };
        if (h == cell_height)
            exact = i;
        if (h > 0 && cell_height % h == 0 && taller(divisor))
            divisor = i;
        if (h < cell_height && taller(below))
            below = i;
        if (shortest < 0 || h < face->available_sizes[shortest].height)
            shortest = i;
    }
    return exact >= 0 ? exact : divisor >= 0 ? divisor : below >= 0 ? below : shortest;
}

// Maps cell rows onto [source_height] rows: a whole multiple is stretched,
// a shorter face is centred, a taller one squeezed.
std::vector<int32_t> row_map(int32_t source_height, int32_t cell_height)
{
    std::vector<int32_t> map(size_t(cell_height), -1);
    for (int32_t y = 0; y < cell_height; ++y) {
        if (cell_height % source_height == 0)
            map[size_t(y)] = y / (cell_height / source_height);
        else if (source_height < cell_height) {
            int32_t sy = y - (cell_height - source_height) / 2;
            map[size_t(y)] = sy >= 0 && sy < source_height ? sy : -1;
        } else
            map[size_t(y)] = y * source_height / cell_height;
    }
    return map;
}

// The width each glyph is fitted to before a whole-factor stretch to
// [cell_width]: the source width or up to two columns less (Terminus keeps
// a column of space at each side) when that divides the cell; the cell
// itself when it is narrower; 0 when the glyph is to be centred instead.
int32_t base_width(int32_t source_width, int32_t cell_width)
{
    int32_t lowest = std::max(source_width - 2, (source_width * 4 + 4) / 5);
    for (int32_t w = source_width; w >= lowest && w > 0; --w)
        if (cell_width % w == 0)
            return w;
    return cell_width < source_width ? cell_width : 0;
}

}

uint8_t const* builtin_shape(uint8_t code)
{
    static constexpr uint8_t s_none[8] = {};
    return code < 128 ? s_shapes[code] : s_none;
}

uint32_t unicode_of_code(uint8_t code, CharSet set)
{
    if (set == CharSet::Oem) {
        if (code < 32)
            return s_oem_low[code];
        if (code == 127)
            return OEM_HOUSE;
        if (code >= 128)
            return s_oem_high[code - 128];
        return code;
    }
    // Codes below 32 are control codes in the ANSI set: they draw nothing.
    if (code < 32)
        return 0;
    if (code >= 128 && code < 160)
        return s_ansi_high_controls[code - 128];
    return code;
}

std::optional<uint8_t> code_of_unicode(uint32_t u)
{
    if (u < 128 || (u >= 160 && u < 256))
        return uint8_t(u);
    for (int i = 0; i < 32; ++i) {
        if (s_ansi_high_controls[i] && s_ansi_high_controls[i] == u)
            return uint8_t(128 + i);
    }
    return std::nullopt;
}

void Font::allocate(int32_t max_width, int32_t cell_height)
{
    m_cell_height = cell_height;
    m_pitch = (std::max(max_width, 1) + 7) / 8;
    m_glyph_size = m_pitch * cell_height;
    m_bits.assign(size_t(m_glyph_size) * 256, 0);
}

void Font::load_builtin(int32_t cell_width, int32_t cell_height, CharSet set)
{
    cell_width = std::clamp(cell_width, 1, MAX_CELL);
    cell_height = std::clamp(cell_height, 1, MAX_CELL);
    allocate(cell_width, cell_height);
    m_cell_width = cell_width;
    m_variable_pitch = false;
    for (int code = 0; code < 256; ++code) {
        m_advance[code] = cell_width;
        // The ANSI set draws nothing for the control codes, the OEM set
        // its symbols.
        if ((code < 32 && set == CharSet::Ansi) || code >= 128)
            continue;
        uint8_t const* shape = builtin_shape(uint8_t(code));
        uint8_t* out = bits(uint8_t(code));
        for (int32_t y = 0; y < cell_height; ++y) {
            uint8_t row = shape[y * 8 / cell_height];
            for (int32_t x = 0; x < cell_width; ++x)
                if (row & (0x80 >> (x * 8 / cell_width)))
                    out[y * m_pitch + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
        }
    }
}

bool Font::load_cell_face(int32_t cell_width, int32_t cell_height, bool bold, CharSet set)
{
    if (cell_width < 1 || cell_height < 1 || cell_width > MAX_CELL || cell_height > MAX_CELL)
        return false;
    // Terminus in the font folders, else wherever the system's
    // configuration finds it.
    int weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM;
    auto file = find_face("Terminus", weight, FC_SLANT_ROMAN, cell_height, FontSearch::Folders);
    if (!file)
        file = find_face("Terminus", weight, FC_SLANT_ROMAN, cell_height);
    FaceHandle handle;
    if (!file || !handle.open(*file))
        return false;
    FT_Face face = handle.face();
    int strike = choose_strike(face, cell_height);
    if (strike < 0 || FT_Select_Size(face, strike) != 0)
        return false;
    int32_t source_height = face->available_sizes[strike].height;
    int32_t ascent = int32_t(face->size->metrics.ascender >> 6);
    int32_t source_width = 0;
    if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT) == 0)
        source_width = int32_t(face->glyph->advance.x >> 6);
    if (source_width <= 0 || source_height <= 0)
        return false;

    allocate(cell_width, cell_height);
    m_cell_width = cell_width;
    m_variable_pitch = false;
    std::vector<int32_t> rows = row_map(source_height, cell_height);
    int32_t base = base_width(source_width, cell_width);
    Raster raster;
    std::vector<int32_t> columns, fitted;
    for (int code = 0; code < 256; ++code) {
        m_advance[code] = cell_width;
        uint32_t u = unicode_of_code(uint8_t(code), set);
        FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        raster.reset(source_width, source_height);
        raster.put(face->glyph, 0, ascent);
        if (base > 0) {
            fit_columns(raster, base, fitted);
            columns.resize(size_t(cell_width));
            for (int32_t x = 0; x < cell_width; ++x)
                columns[size_t(x)] = fitted[size_t(x / (cell_width / base))];
        } else {
            fit_columns(raster, cell_width, columns);
        }
        uint8_t* out = bits(uint8_t(code));
        for (int32_t y = 0; y < cell_height; ++y) {
            int32_t sy = rows[size_t(y)];
            if (sy < 0)
                continue;
            for (int32_t x = 0; x < cell_width; ++x) {
                int32_t sx = columns[size_t(x)];
                if (sx >= 0 && raster.at(sx, sy))
                    out[y * m_pitch + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
            }
        }
    }
    return true;
}

bool Font::load_named(FontRequest const& request)
{
    int32_t wanted = std::clamp(request.height < 0 ? -request.height : request.height, 1, MAX_CELL);
    int weight = request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    int slant = request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    auto file = find_face(request.family.c_str(), weight, slant, wanted);
    FaceHandle handle;
    if (!file || !handle.open(*file))
        return false;
    FT_Face face = handle.face();
    if (FT_IS_SCALABLE(face)) {
        // A positive height is the whole cell (ascent plus descent), a
        // negative one the character height (the em).
        FT_Size_RequestRec size {};
        size.type = request.height < 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_REAL_DIM;
        size.height = FT_Long(wanted) << 6;
        if (FT_Request_Size(face, &size) != 0)
            return false;
    } else {
        // A bitmap face: the strike nearest the height asked for.
        auto distance = [&](int i) {
            FT_Bitmap_Size const& s = face->available_sizes[i];
            return std::abs((request.height < 0 ? int32_t(s.y_ppem >> 6) : int32_t(s.height)) - wanted);
        };
        int best = -1;
        for (int i = 0; i < face->num_fixed_sizes; ++i)
            if (best < 0 || distance(i) < distance(best))
                best = i;
        if (best < 0 || FT_Select_Size(face, best) != 0)
            return false;
    }
    FT_Size_Metrics const& metrics = face->size->metrics;
    int32_t ascent = int32_t((metrics.ascender + 32) >> 6);
    int32_t descent = int32_t((-metrics.descender + 32) >> 6);
    int32_t height = ascent + descent;
    if (height <= 0) {
        height = int32_t((metrics.height + 32) >> 6);
        ascent = height;
    }
    height = std::clamp(height, 1, MAX_CELL);

    // Bold and italic the family lacks are made from the regular outlines.
    bool embolden = request.bold && file->weight < FC_WEIGHT_DEMIBOLD;
    bool slant_it = request.italic && file->slant == FC_SLANT_ROMAN;

    struct Loaded {
        bool present = false;
        int32_t advance = 0;
    };
    auto load = [&](uint8_t code) -> Loaded {
        uint32_t u = unicode_of_code(code, CharSet::Ansi);
        if (!u)
            return {};
        FT_UInt index = FT_Get_Char_Index(face, u);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0)
            return {};
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (embolden)
                FT_GlyphSlot_Embolden(face->glyph);
            if (slant_it)
                FT_GlyphSlot_Oblique(face->glyph);
        }
        int32_t advance = int32_t((face->glyph->advance.x + 32) >> 6);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
            return {};
        return { true, std::clamp(advance, 0, MAX_CELL) };
    };

    int32_t widest = 1;
    for (int code = 0; code < 256; ++code) {
        Loaded glyph = load(uint8_t(code));
        m_advance[code] = glyph.advance;
        widest = std::max(widest, glyph.advance);
    }
    allocate(widest, height);
    m_variable_pitch = true;

    int32_t underline_row = -1, underline_rows = 0;
    if (request.underline) {
        if (FT_IS_SCALABLE(face)) {
            underline_row = ascent - int32_t(FT_MulFix(face->underline_position, metrics.y_scale) >> 6);
            underline_rows = std::max(1, int32_t(FT_MulFix(face->underline_thickness, metrics.y_scale) >> 6));
        } else {
            underline_row = ascent + 1;
            underline_rows = 1;
        }
        underline_row = std::clamp(underline_row, 0, height - 1);
    }

    Raster raster;
    for (int code = 0; code < 256; ++code) {
        int32_t advance = m_advance[code];
        if (advance <= 0 || !load(uint8_t(code)).present)
            continue;
        raster.reset(advance, height);
        raster.put(face->glyph, 0, ascent);
        uint8_t* out = bits(uint8_t(code));
        for (int32_t y = 0; y < height; ++y) {
            bool line = y >= underline_row && y < underline_row + underline_rows;
            for (int32_t x = 0; x < advance; ++x)
                if (line || raster.at(x, y))
                    out[y * m_pitch + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
        }
    }

    // The average width: the font's own figure, else that of the letter x.
    int32_t average = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && FT_IS_SCALABLE(face) && os2->xAvgCharWidth > 0)
        average = int32_t((FT_MulFix(os2->xAvgCharWidth, metrics.x_scale) + 32) >> 6);
    if (average <= 0)
        average = m_advance[uint8_t('x')];
    m_cell_width = std::max(average, 1);
    return true;
}

Font const& default_font()
{
    static Font s_font;
    static std::once_flag s_loaded;
    std::call_once(s_loaded, [] {
        if (!s_font.load_cell_face(8, 16, false, CharSet::Ansi)) {
            std::fprintf(stderr, "zubrun: the Terminus font is not installed; using the built-in font\n");
            s_font.load_builtin(8, 16);
        }
    });
    return s_font;
}

Font const& cell_font(int32_t cell_width, int32_t cell_height, bool bold, CharSet set)
{
    if (cell_width == 8 && cell_height == 16 && !bold && set == CharSet::Ansi)
        return default_font();
    struct Entry {
        int32_t cell_width, cell_height;
        bool bold;
        CharSet set;
        std::unique_ptr<Font> font;
    };
    // Fonts stay loaded for the whole run: their addresses are the handles
    // programs read, and switching back to a mode needs no loading.
    static std::mutex s_mutex;
    static std::vector<Entry> s_fonts;
    std::lock_guard lock(s_mutex);
    for (Entry const& e : s_fonts)
        if (e.cell_width == cell_width && e.cell_height == cell_height && e.bold == bold && e.set == set)
            return *e.font;
    auto font = std::make_unique<Font>();
    if (!font->load_cell_face(cell_width, cell_height, bold, set))
        font->load_builtin(cell_width, cell_height, set);
    s_fonts.push_back({ cell_width, cell_height, bold, set, std::move(font) });
    return *s_fonts.back().font;
}

std::unique_ptr<Font> named_font(FontRequest const& request)
{
    auto font = std::make_unique<Font>();
    if (!font->load_named(request))
        return nullptr;
    return font;
}

}
