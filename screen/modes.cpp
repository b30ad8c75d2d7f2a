/*
 * Applies mode, colour, palette and font requests to three pieces of shared state: g_geometry, the
 * VDU variable block and the shadow screen. The statement front ends change none of these
 * directly; they evaluate their arguments and send VDU bytes through oswrch. Both ways of choosing
 * a mode check their arguments, then call set_geometry, then finish_mode, which reads the new
 * geometry and colour mask. *FONT replaces the font and cell size without passing through
 * finish_mode, so the picture and colours stay. *EGA and *NOEGA only change flags, which count
 * from the next mode selection.
 */
#include "screen/modes.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/palette.h"
#include "core/surface.h"
#include "screen/text_cursor.h"
#include "screen/vdu.h"
#include "values/evaluator.h"

#include <algorithm>
#include <memory>
#include <string>

namespace zub {

// Does not own the font: after *FONT with a name the owner is s_named_font, so the pointer must be
// changed whenever that one is. Null until a font is first chosen.
Font const* g_screen_font = nullptr;

namespace {

constexpr uint8_t CR = 13;

// The mode table: width, height, cell width, cell height, colours - 1.
constexpr ModeInfo s_modes[MODE_COUNT] = {
    { 640, 512, 8, 16, 1 },    // 0
    { 640, 512, 16, 16, 3 },   // 1
    { 640, 512, 32, 16, 15 },  // 2
    { 640, 500, 8, 20, 15 },   // 3
    { 640, 512, 16, 16, 1 },   // 4
    { 640, 512, 32, 16, 3 },   // 5
    { 640, 500, 16, 20, 15 },  // 6
    { 640, 500, 16, 20, 7 },   // 7, teletext
    { 640, 512, 8, 16, 15 },   // 8
    { 640, 512, 16, 16, 15 },  // 9
    { 720, 576, 8, 16, 15 },   // 10
    { 720, 576, 16, 16, 15 },  // 11
    { 960, 768, 8, 16, 15 },   // 12
    { 960, 768, 16, 16, 15 },  // 13
    { 1280, 1024, 8, 16, 15 }, // 14
    { 1280, 1024, 16, 16, 15 },// 15
    { 640, 400, 8, 16, 15 },   // 16
    { 640, 400, 16, 16, 15 },  // 17
    { 640, 480, 8, 16, 15 },   // 18
    { 640, 480, 16, 16, 15 },  // 19
    { 800, 600, 8, 20, 15 },   // 20
    { 800, 600, 16, 20, 15 },  // 21
    { 1024, 768, 8, 16, 15 },  // 22
    { 1024, 768, 16, 16, 15 }, // 23
    { 1152, 864, 8, 16, 15 },  // 24
    { 1152, 864, 16, 16, 15 }, // 25
    { 1280, 960, 8, 16, 15 },  // 26
    { 1280, 960, 16, 16, 15 }, // 27
    { 1440, 1080, 8, 20, 15 }, // 28
    { 1440, 1080, 16, 20, 15 },// 29
    { 1600, 1200, 8, 16, 15 }, // 30
    { 1600, 1200, 16, 16, 15 },// 31
    { 640, 400, 8, 16, 1 },    // 32
    { 640, 400, 16, 16, 3 },   // 33
};

// The modes selected for 0..15 while *EGA is in force, indexed by the mode
// number plus 8 below mode 8 when *EGA ON (flag bit 1) is set.
constexpr uint8_t s_ega_modes[16] = { 32, 33, 33, 3, 33, 33, 6, 7, 16, 17, 17, 3, 17, 17, 6, 3 };

// The raster operations of the GCOL actions 0..7.
constexpr uint8_t s_actions[8] = {
    rop::COPY_PEN, rop::MERGE_PEN, rop::MASK_PEN, rop::XOR_PEN, rop::XOR_PEN, rop::NOP, rop::NOP, rop::NOP,
};

// The default palettes of VDU 20 with fewer than 8 colours.
constexpr uint32_t s_two_colours[2] = { rgb(0, 0, 0), rgb(200, 200, 200) };
constexpr uint32_t s_four_colours[4] = { rgb(0, 0, 0), rgb(200, 0, 0), rgb(200, 200, 0), rgb(200, 200, 200) };

// The font of the last *FONT, owned here while it is the screen font.
std::unique_ptr<Font> s_named_font;

// The vertical resolution of the shadow screen, in pixels per inch.
constexpr int32_t PIXELS_PER_INCH = 96;

// Makes [font] the screen font. [owned] holds the same font when it was loaded by name and is null
// for a shared one, in which case any earlier named font is released here.
void use_font(Font const* font, std::unique_ptr<Font> owned)
{
    // Set before the move below, which destroys the previous named font, so that the pointer is
    // not left on a freed font.
    g_screen_font = font;
    s_named_font = std::move(owned);
    vdu_variables().screen_font = address_value(font);
}

// Steps 4 onwards of MODE, shared with the user-defined mode: the window's
// new size, the mode's font, the screen cleared to black, the default
// colours and the text state reset.
void finish_mode(bool oem)
{
    VduVariables& v = vdu_variables();
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    // The geometry must already be that of the new mode, as the window size, the font choice and
    // the colours below are all taken from it.
    request_resize(g_geometry.width, g_geometry.height);
    // Cells 8 wide take the plain face, all others the bold one.
    Font const& font = cell_font(cw, ch, cw != 8, oem ? CharSet::Oem : CharSet::Ansi);
    use_font(&font, nullptr);
    // Replaces the value set_geometry took from the nominal cell, since the font found may have
    // another height.
    v.cursor_end = uint8_t(font.cell_height());
    Surface& s = g_shadow_screen;
    // Without this a clip left over from the old mode could keep part of the screen from being
    // cleared.
    s.reset_clip();
    s.fill_rect(s.bounds(), rgb(0, 0, 0));
    invalidate_rect(s.bounds());
    // Needs the new colour_mask, which decides both the palette size and what colour 7 becomes.
    default_colours();
    vdu_screen_reset();
}

void set_geometry(int32_t width, int32_t height, int32_t cw, int32_t ch, uint8_t colour_mask)
{
    VduVariables& v = vdu_variables();
    g_geometry.width = width;
    g_geometry.height = height;
    g_geometry.cell_width = cw;
    g_geometry.cell_height = ch;
    v.colour_mask = colour_mask;
    // Whole dots of an 8 by 8 character in the cell: a 32 by 16 cell gives 4 by 2, and a height of
    // 20 is rounded down to 2.
    v.dot_width = cw / 8;
    v.dot_height = ch / 8;
    v.cursor_end = uint8_t(ch);
}

// Gives 0 when there is no digit, which font_command takes as no size given.
uint32_t read_decimal(uint8_t const*& p)
{
    skip_spaces(p);
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + uint32_t(*p++ - '0');
    return value;
}

// The on/off argument of *EGA: after an optional O, a hexadecimal number;
// 0 (nothing, or N) is on.
bool read_on(uint8_t const* p)
{
    skip_spaces(p);
    // ON leaves N, which is no hexadecimal digit, so the value stays 0 and the answer is on. OFF
    // leaves FF, which is 255, so the answer is off. A plain 1 is off too.
    if ((*p & 0xDF) == 'O')
        ++p;
    uint32_t value = 0;
    for (;; ++p) {
        uint8_t c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + uint32_t(c - '0');
        else if ((c & 0xDF) >= 'A' && (c & 0xDF) <= 'F')
            value = value * 16 + uint32_t((c & 0xDF) - 'A' + 10);
        else
            break;
    }
    return value == 0;
}

}

ModeInfo const& mode_info(int n)
{
    // The index is not checked here; the caller keeps it in 0..33.
    return s_modes[n];
}

uint8_t mapped_mode(uint8_t n)
{
    n &= 127;
    uint8_t flags = vdu_variables().vdu_flags;
    // With *EGA ON mode 2 looks up entry 10 and becomes 17; with only the mapping flag it looks up
    // entry 2 and becomes 33. Modes 8 to 15 use their own entry in both cases, and 16 upwards pass
    // unchanged.
    if (n < 16 && (flags & (vdu_flag::EGA | vdu_flag::EGA_MAPPING)))
        n = s_ega_modes[n + ((flags & vdu_flag::EGA) && n < 8 ? 8 : 0)];
    return n;
}

void select_mode(uint8_t n)
{
    // Checked before anything is changed, so a bad number leaves the present mode whole. Bit 7 is
    // ignored: 130 selects mode 2.
    if ((n & 127) >= MODE_COUNT)
        raise(Error::BadMode);
    VduVariables& v = vdu_variables();
    n = mapped_mode(n);
    ModeInfo const& m = s_modes[n];
    // The mapped number is stored, not the one the program asked for.
    v.mode = n;
    set_geometry(m.width, m.height, m.cell_width, m.cell_height, m.colour_mask);
    finish_mode((v.vdu_flags & (vdu_flag::EGA | vdu_flag::EGA_MAPPING)) != 0);
}

void select_user_mode(uint8_t const* p)
{
    // Sizes come low byte first. The cell bytes are signed, so 128 and above turn negative and are
    // refused below.
    uint32_t width = uint32_t(p[0] | p[1] << 8), height = uint32_t(p[2] | p[3] << 8);
    int32_t cw = int8_t(p[4]), ch = int8_t(p[5]);
    // A cell without pixels could hold no character.
    if (width > uint32_t(SHADOW_WIDTH) || height > uint32_t(SHADOW_HEIGHT) || cw < 1 || ch < 1)
        raise(Error::BadMode);
    vdu_variables().mode = 255;
    // The number of colours becomes an AND mask: 16 gives 15, and 0 wraps to 255.
    set_geometry(int32_t(width), int32_t(height), cw, ch, uint8_t(p[6] - 1));
    finish_mode(p[7] != 0);
}

void set_text_colour(uint8_t n)
{
    VduVariables& v = vdu_variables();
    // The mask also removes bit 7, which only picks the background: in a 16-colour mode 129 is
    // background colour 1. Colours too high for the mode wrap, so 9 becomes 1 in a 4-colour mode.
    uint8_t colour = n & v.colour_mask;
    if (n < 128) {
        v.text_fg_colour = colour;
        g_shadow_screen.set_text_colour(palette_index(colour));
    } else {
        v.text_bg_colour = colour;
        g_shadow_screen.set_background_colour(palette_index(colour));
    }
}

void set_graphics_colour(uint8_t action, uint8_t colour)
{
    VduVariables& v = vdu_variables();
    action &= 7;
    // Actions 4 to 7 store every bit the mode allows, whatever the colour given. For action 4, an
    // exclusive OR, this inverts the pixel: with mask 15, colour 3 becomes 12.
    uint8_t stored = uint8_t((action >= 4 ? colour | 127 : colour) & v.colour_mask);
    if (colour < 128) {
        v.gfx_fg_rop = s_actions[action];
        v.gfx_fg_colour = stored;
    } else {
        v.gfx_bg_rop = s_actions[action];
        v.gfx_bg_colour = stored;
    }
}

void set_palette_entry_vdu(uint8_t const* p)
{
    uint8_t logical = p[0] & 15, physical = p[1];
    uint32_t red, green, blue;
    if (physical == 16) {
        red = p[2];
        green = p[3];
        blue = p[4];
    } else if (physical == 255) {
        // Components of 0..63: the three bytes as one value, shifted.
        uint32_t value = uint32_t(p[2] | p[3] << 8 | p[4] << 16) << 2;
        // A component of 63 becomes 252. The top two bits of a byte above 63 would move into the
        // next component.
        red = value & 255;
        green = value >> 8 & 255;
        blue = value >> 16 & 255;
    } else {
        // The table colour with the logical colour's bits in its low bits,
        // so that entries given the same colour stay distinct.
        uint32_t colour = default_palette_colour(physical & 15);
        // Red and green give up one low bit each, blue two, to hold the four bits of the logical
        // colour. With black as the table colour, logical 1 gives (8, 0, 0) and logical 9 gives
        // (8, 0, 16).
        red = (colour >> 16 & 0xF0) | (logical & 1 ? 8 : 0);
        green = (colour >> 8 & 0xF0) | (logical & 2 ? 8 : 0);
        blue = (colour & 0xE0) | (logical & 4 ? 8 : 0) | (logical & 8 ? 16 : 0);
    }
    set_palette_entry(logical, rgb(red, green, blue));
}

void default_colours()
{
    VduVariables& v = vdu_variables();
    // At most 16 entries are set, even when a user-defined mode has a larger mask.
    int count = (v.colour_mask & 15) + 1;
    for (int i = 0; i < count; ++i)
        set_palette_entry(uint32_t(i), count < 4 ? s_two_colours[i & 1] : count == 4 ? s_four_colours[i] : default_palette_colour(i));
    // The mask brings 7 down to the mode's own white: 1 with two colours, 3 with four.
    set_text_colour(7);
    set_text_colour(128);
    set_graphics_colour(0, 7);
    set_graphics_colour(0, 128);
}

std::string read_font_name(uint8_t const*& p)
{
    skip_spaces(p);
    std::string name;
    if (*p == '"') {
        ++p;
        while (*p != '"' && *p != CR)
            name += char(*p++);
        if (*p != '"')
            raise(Error::BadString);
        ++p;
        skip_spaces(p);
    } else {
        // Spaces inside the name are kept, so only a name containing a comma needs quotes.
        while (*p != ',' && *p != CR)
            name += char(*p++);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
    }
    return name;
}

void font_command(uint8_t const* args)
{
    VduVariables& v = vdu_variables();
    uint8_t const* p = args;
    std::string name = read_font_name(p);

    Font const* font = nullptr;
    std::unique_ptr<Font> owned;
    if (name.empty()) {
        font = &default_font();
    } else {
        FontRequest request;
        request.family = name;
        // A positive height, used when no point size follows the name.
        request.height = g_geometry.cell_height;
        if (*p != CR) {
            if (*p == ',')
                ++p;
            uint32_t points = read_decimal(p);
            skip_spaces(p);
            if (*p == ',')
                ++p;
            // A negative height asks for the character height.
            if (points)
                request.height = -int32_t(points * 10 * PIXELS_PER_INCH / 720);
            uint8_t style = 0;
            for (; *p != CR; ++p)
                style |= *p;
            request.italic = style & 8;
            request.underline = style & 4;
            request.bold = style & 2;
        }
        owned = named_font(request);
        // Tested before use_font, so that a failed *FONT leaves the current font in force.
        if (!owned)
            raise(Error::NoSuchFont);
        font = owned.get();
    }
    use_font(font, std::move(owned));
    // Text positions must follow the new font's cell, though the screen size stays the same.
    g_geometry.cell_width = font->cell_width();
    g_geometry.cell_height = font->cell_height();
    // The variable is one byte, so a taller font is held at 255.
    v.cursor_end = uint8_t(std::min(font->cell_height(), 255));
    v.vdu_flags |= vdu_flag::VARIABLE_PITCH;
    cursor_shape_reset();
}

void ega_command(uint8_t const* args)
{
    VduVariables& v = vdu_variables();
    // Set for *EGA OFF as well, which therefore still maps modes 0 to 15, but through the first
    // half of the table for modes below 8. Only *NOEGA ends the mapping.
    v.vdu_flags |= vdu_flag::EGA_MAPPING;
    if (read_on(args))
        v.vdu_flags |= vdu_flag::EGA;
    else
        v.vdu_flags &= uint8_t(~vdu_flag::EGA);
}

void noega_command(uint8_t const*)
{
    vdu_variables().vdu_flags &= uint8_t(~(vdu_flag::EGA | vdu_flag::EGA_MAPPING));
}

namespace {

// Reads up to [max] comma-separated integer expressions into [out]; returns
// how many were read.
int read_integer_list(uint8_t const*& p, int32_t* out, int max)
{
    int count = 0;
    for (;;) {
        // Reads at least one value, so the count is 1 to [max]. A comma after the last permitted
        // value is left at [p].
        out[count++] = eval_integer(p);
        skip_spaces(p);
        if (count == max || *p != ',')
            return count;
        ++p;
    }
}

}

void exec_mode(uint8_t const*& p)
{
    // Evaluated before the first byte goes out, so an error in the expression cannot leave a VDU
    // sequence half sent.
    int32_t n = eval_integer(p);
    oswrch(22);
    oswrch(uint8_t(n));
    set_vb_word(vb::COUNT, 0);
}

void exec_colour(uint8_t const*& p)
{
    int32_t a[4];
    switch (read_integer_list(p, a, 4)) {
    case 1:
        oswrch(17);
        oswrch(uint8_t(a[0]));
        return;
    case 2:
        // The physical colour form: the three colour bytes are not used.
        for (uint8_t byte : { uint8_t(19), uint8_t(a[0]), uint8_t(a[1]), uint8_t(0), uint8_t(0), uint8_t(0) })
            oswrch(byte);
        return;
    case 3:
        raise(Error::MissingComma);
    // Four values: the 16 sent as the physical colour makes set_palette_entry_vdu take the next
    // three bytes as red, green and blue.
    default:
        for (uint8_t byte : { uint8_t(19), uint8_t(a[0]), uint8_t(16), uint8_t(a[1]), uint8_t(a[2]), uint8_t(a[3]) })
            oswrch(byte);
        return;
    }
}

void exec_gcol(uint8_t const*& p)
{
    int32_t a[2];
    int count = read_integer_list(p, a, 2);
    oswrch(18);
    oswrch(count == 1 ? 0 : uint8_t(a[0]));
    // The colour is the last value read: GCOL 3 sends 18,0,3 and GCOL 3,1 sends 18,3,1.
    oswrch(uint8_t(a[count - 1]));
}

}
