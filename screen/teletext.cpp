#include "screen/teletext.h"

#include "core/host.h"
#include "core/surface.h"
#include "screen/font.h"
#include "screen/vdu.h"

#include <cstring>

namespace zub {

namespace {

constexpr int32_t CELL_WIDTH = 16;
constexpr int32_t CELL_HEIGHT = 20;

// The eight fixed colours, whatever the palette says.
constexpr uint32_t COLOURS[8] = {
    rgb(0, 0, 0), rgb(200, 0, 0), rgb(0, 200, 0), rgb(200, 200, 0),
    rgb(0, 0, 200), rgb(200, 0, 200), rgb(0, 200, 200), rgb(200, 200, 200),
};

enum class Kind : uint8_t {
    Blank,      // the background colour only
    Text,       // a character of the font, code after substitution
    Pattern,    // one of the built-in patterns, code its index
    Contiguous, // block graphics, code the six block bits
    Separated,
};

enum class Height : uint8_t {
    Normal,
    Top,    // double height, the top half stretched
    Bottom, // double height, the bottom half stretched
};

// Everything a cell's pixels depend on besides the flash phase. Blank
// cells keep only their background, so equal pictures compare equal.
struct Look {
    Kind kind = Kind::Blank;
    uint8_t code = 0;
    uint8_t fg = 0;
    uint8_t bg = 0;
    Height height = Height::Normal;
    bool flash = false;

    bool operator==(Look const&) const = default;
};

// What is on the screen: the look of every cell and which rows were drawn
// as bottom-half rows.
Look s_looks[TELETEXT_ROWS][TELETEXT_COLUMNS];
bool s_bottom_half[TELETEXT_ROWS];

// The five built-in patterns of codes 91, 93, 94, 124 and 127 (left,
// right and up arrows, double bar, block): 8 x 8 dots, top row first.
constexpr uint8_t PATTERNS[5][8] = {
    { 0x00, 0x00, 0x10, 0x20, 0x7E, 0x20, 0x10, 0x00 },
    { 0x00, 0x00, 0x08, 0x04, 0x7E, 0x04, 0x08, 0x00 },
    { 0x00, 0x10, 0x38, 0x54, 0x10, 0x10, 0x10, 0x00 },
    { 0x00, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00 },
    { 0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00 },
};

// The patterns as 16 x 20 masks: each dot 2 x 2 pixels, from 2 pixels
// below the cell's top.
struct PatternMasks {
    uint8_t bits[5][CELL_HEIGHT][2] = {};

    PatternMasks()
    {
        for (int n = 0; n < 5; ++n) {
            for (int r = 0; r < 8; ++r) {
                uint16_t wide = 0;
                for (int b = 0; b < 8; ++b)
                    if (PATTERNS[n][r] & (0x80 >> b))
                        wide |= uint16_t(0xC000 >> (2 * b));
                for (int k = 0; k < 2; ++k) {
                    bits[n][2 + 2 * r + k][0] = uint8_t(wide >> 8);
                    bits[n][2 + 2 * r + k][1] = uint8_t(wide);
                }
            }
        }
    }
};
PatternMasks const s_patterns;

// A text character after the substitutions of the teletext set: the
// font code to draw, or a pattern.
Look text_look(uint8_t v)
{
    Look look;
    look.kind = Kind::Text;
    switch (v) {
    case 35: look.code = 163; break;  // pound sign
    case 92: look.code = 189; break;  // one half
    case 95: look.code = 35; break;   // #
    case 96: look.code = 151; break;  // long dash
    case 123: look.code = 188; break; // one quarter
    case 125: look.code = 190; break; // three quarters
    case 126: look.code = 247; break; // division sign
    case 91: look.kind = Kind::Pattern; look.code = 0; break;
    case 93: look.kind = Kind::Pattern; look.code = 1; break;
    case 94: look.kind = Kind::Pattern; look.code = 2; break;
    case 124: look.kind = Kind::Pattern; look.code = 3; break;
    case 127: look.kind = Kind::Pattern; look.code = 4; break;
    default: look.code = v; break;
    }
    if (v == 32)
        look.kind = Kind::Blank;
    return look;
}

Look graphic_look(uint8_t v, bool separated)
{
    Look look;
    look.code = uint8_t(v & 0x5F);
    look.kind = look.code == 0 ? Kind::Blank : separated ? Kind::Separated : Kind::Contiguous;
    return look;
}

// Interprets the 40 codes of a row from its start: the look of each cell.
void interpret_row(uint8_t const* codes, bool bottom_half, Look* looks)
{
    uint8_t fg = 7, bg = 0;
    bool graphics = false, flash = false, double_height = false, separated = false, hold = false;
    uint8_t held = 0; // 0: none (a graphics character is 32 or more)
    bool held_separated = false;
    for (int32_t c = 0; c < TELETEXT_COLUMNS; ++c) {
        uint8_t v = codes[c] & 127;
        Look look;
        // The state a cell is drawn in, taken before the changes that
        // apply only from the next cell on.
        bool cell_flash, cell_double;
        uint8_t cell_fg;
        if (v < 32) {
            switch (v) {
            case 1: case 2: case 3: case 4: case 5: case 6: case 7:
                graphics = false;
                break;
            case 9: flash = false; break;
            case 12: double_height = false; break;
            case 24: fg = bg; break;
            case 25: separated = false; break;
            case 28: bg = 0; break;
            case 29: bg = fg; break;
            case 30: hold = true; break;
            default: break;
            }
            if (!graphics)
                held = 0;
            if (hold && held)
                look = graphic_look(held, held_separated);
            cell_flash = flash;
            cell_double = double_height;
            cell_fg = fg;
            switch (v) {
            case 1: case 2: case 3: case 4: case 5: case 6: case 7:
                fg = v;
                break;
            case 8: flash = true; break;
            case 13: double_height = true; break;
            case 17: case 18: case 19: case 20: case 21: case 22: case 23:
                fg = uint8_t(v - 16);
                graphics = true;
                break;
            case 26: separated = true; break;
            case 31: hold = false; break;
            default: break;
            }
        } else {
            if (graphics && (v < 64 || v >= 96)) {
                held = v;
                held_separated = separated;
                look = graphic_look(v, separated);
            } else {
                look = text_look(v);
            }
            cell_flash = flash;
            cell_double = double_height;
            cell_fg = fg;
        }
        if (bottom_half && !cell_double)
            look.kind = Kind::Blank;
        look.bg = bg;
        if (look.kind == Kind::Blank) {
            look.code = 0;
        } else {
            look.fg = cell_fg;
            look.flash = cell_flash;
            if (cell_double)
                look.height = bottom_half ? Height::Bottom : Height::Top;
        }
        looks[c] = look;
    }
}

uint8_t const* row_codes(int32_t row)
{
    return g_character_map + row * MAP_COLUMNS;
}

bool has_double_height(int32_t row)
{
    uint8_t const* codes = row_codes(row);
    for (int32_t c = 0; c < TELETEXT_COLUMNS; ++c)
        if ((codes[c] & 127) == 13)
            return true;
    return false;
}

// Which rows are bottom-half rows: those after a normal row that holds the
// double-height control.
void find_bottom_halves(bool* bottom_half)
{
    bool previous_double = false;
    for (int32_t r = 0; r < TELETEXT_ROWS; ++r) {
        bottom_half[r] = previous_double;
        previous_double = !bottom_half[r] && has_double_height(r);
    }
}

bool flash_phase()
{
    return vdu_variables().vdu_flags & vdu_flag::FLASH_PHASE;
}

// Draws [look] into [s] with its top-left corner at ([x], [y]), at normal
// height.
void draw_plain(Surface& s, int32_t x, int32_t y, Look const& look)
{
    Rect cell { x, y, x + CELL_WIDTH, y + CELL_HEIGHT };
    uint32_t bg = COLOURS[look.bg & 7], fg = COLOURS[look.fg & 7];
    switch (look.kind) {
    case Kind::Blank:
        s.fill_rect(cell, bg);
        return;
    case Kind::Text: {
        Font const& font = cell_font(CELL_WIDTH, CELL_HEIGHT, true, CharSet::Ansi);
        s.set_text_colour(fg);
        s.set_background_colour(bg);
        s.draw_glyph_opaque(x, y, CELL_WIDTH, CELL_HEIGHT, font.glyph(look.code));
        return;
    }
    case Kind::Pattern:
        s.set_text_colour(fg);
        s.set_background_colour(bg);
        s.draw_glyph_opaque(x, y, CELL_WIDTH, CELL_HEIGHT, { &s_patterns.bits[look.code][0][0], CELL_WIDTH, CELL_HEIGHT, 2 });
        return;
    case Kind::Contiguous:
    case Kind::Separated: {
        s.fill_rect(cell, bg);
        bool separated = look.kind == Kind::Separated;
        constexpr int32_t ROW_TOPS[3] = { 0, 7, 14 };
        constexpr int32_t ROW_HEIGHTS[3] = { 7, 7, 6 };
        // Bits 0..4 and 6: top-left, top-right, middle-left, middle-right,
        // bottom-left, bottom-right.
        constexpr uint8_t BITS[3][2] = { { 0x01, 0x02 }, { 0x04, 0x08 }, { 0x10, 0x40 } };
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t c = 0; c < 2; ++c) {
                if (!(look.code & BITS[r][c]))
                    continue;
                Rect block = separated
                    ? Rect { x + 2 + 8 * c, y + 2 + 7 * r, x + 6 + 8 * c, y + 6 + 7 * r }
                    : Rect { x + 8 * c, y + ROW_TOPS[r], x + 8 + 8 * c, y + ROW_TOPS[r] + ROW_HEIGHTS[r] };
                s.fill_rect(block, fg);
            }
        }
        return;
    }
    }
}

// Draws cell [column], [row] of the screen with [look].
void draw_cell(int32_t column, int32_t row, Look const& look)
{
    Surface& screen = g_shadow_screen;
    int32_t x = column * CELL_WIDTH, y = row * CELL_HEIGHT;
    if (look.kind == Kind::Blank || (look.flash && flash_phase())) {
        screen.fill_rect({ x, y, x + CELL_WIDTH, y + CELL_HEIGHT }, COLOURS[look.bg & 7]);
        return;
    }
    if (look.height == Height::Normal) {
        draw_plain(screen, x, y, look);
        return;
    }
    static Surface scratch;
    if (!scratch.exists() && !scratch.create(CELL_WIDTH, CELL_HEIGHT))
        return;
    draw_plain(scratch, 0, 0, look);
    int32_t half = CELL_HEIGHT / 2;
    int32_t top = look.height == Height::Top ? 0 : half;
    screen.stretch_rect(scratch, { 0, top, CELL_WIDTH, top + half }, { x, y, x + CELL_WIDTH, y + CELL_HEIGHT });
}

// Runs [work] with the screen unclipped, its text colours restored after.
template<typename Work>
void drawing(Work work)
{
    Surface& screen = g_shadow_screen;
    if (!screen.exists() || !g_character_map)
        return;
    Rect clip = screen.clip();
    Colour text = screen.text_colour(), background = screen.background_colour();
    screen.reset_clip();
    work();
    screen.set_clip(clip);
    screen.set_text_colour(text);
    screen.set_background_colour(background);
}

// Redraws the cells of [row] whose look is not [looks], or all of them
// when [all]; invalidates the span redrawn.
void update_row(int32_t row, Look const* looks, bool all)
{
    int32_t first = TELETEXT_COLUMNS, last = -1;
    for (int32_t c = 0; c < TELETEXT_COLUMNS; ++c) {
        if (!all && looks[c] == s_looks[row][c])
            continue;
        s_looks[row][c] = looks[c];
        draw_cell(c, row, looks[c]);
        if (first > c)
            first = c;
        last = c;
    }
    if (last >= 0)
        invalidate_rect(first * CELL_WIDTH, row * CELL_HEIGHT, (last + 1) * CELL_WIDTH, (row + 1) * CELL_HEIGHT);
}

}

uint8_t teletext_stored_code(uint8_t code)
{
    switch (code) {
    case 35: return 95;
    case 95: return 96;
    case 96: return 35;
    default: return code;
    }
}

uint8_t teletext_printed_code(uint8_t stored)
{
    switch (stored) {
    case 95: return 35;
    case 96: return 95;
    case 35: return 96;
    default: return stored;
    }
}

void teletext_write(int32_t column, int32_t row, uint8_t code)
{
    if (!g_character_map || column < 0 || row < 0 || column >= MAP_COLUMNS || row >= MAP_ROWS)
        return;
    uint8_t stored = teletext_stored_code(code);
    uint8_t& cell = g_character_map[row * MAP_COLUMNS + column];
    if (cell == stored)
        return;
    // Which rows are bottom-half rows changes only with the double-height
    // controls a row holds.
    bool rows_change = ((cell & 127) == 13) != ((stored & 127) == 13);
    cell = stored;
    if (column >= TELETEXT_COLUMNS || row >= TELETEXT_ROWS)
        return;
    drawing([row, rows_change] {
        // The changed row, and every row below whose bottom-half state
        // changes with it, are interpreted again; only the cells whose look
        // differs from what is drawn are redrawn.
        Look looks[TELETEXT_COLUMNS];
        if (!rows_change) {
            interpret_row(row_codes(row), s_bottom_half[row], looks);
            update_row(row, looks, false);
            return;
        }
        bool bottom_half[TELETEXT_ROWS];
        find_bottom_halves(bottom_half);
        for (int32_t r = row; r < TELETEXT_ROWS; ++r) {
            if (r != row && bottom_half[r] == s_bottom_half[r])
                continue;
            s_bottom_half[r] = bottom_half[r];
            interpret_row(row_codes(r), bottom_half[r], looks);
            update_row(r, looks, false);
        }
    });
}

void teletext_render()
{
    drawing([] {
        find_bottom_halves(s_bottom_half);
        Look looks[TELETEXT_COLUMNS];
        for (int32_t r = 0; r < TELETEXT_ROWS; ++r) {
            interpret_row(row_codes(r), s_bottom_half[r], looks);
            update_row(r, looks, true);
        }
    });
}

void teletext_flash()
{
    vdu_variables().vdu_flags ^= vdu_flag::FLASH_PHASE;
    drawing([] {
        for (int32_t r = 0; r < TELETEXT_ROWS; ++r) {
            for (int32_t c = 0; c < TELETEXT_COLUMNS; ++c) {
                Look const& look = s_looks[r][c];
                if (!look.flash)
                    continue;
                draw_cell(c, r, look);
                invalidate_rect(c * CELL_WIDTH, r * CELL_HEIGHT, (c + 1) * CELL_WIDTH, (r + 1) * CELL_HEIGHT);
            }
        }
    });
}

}
