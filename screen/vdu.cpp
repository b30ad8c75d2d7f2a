#include "screen/vdu.h"

#include "core/host.h"
#include "core/surface.h"
#include "files/channels.h"
#include "screen/font.h"
#include "screen/graphics.h"
#include "screen/modes.h"
#include "screen/teletext.h"
#include "screen/text_cursor.h"
#include "values/functions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zub {

ScreenGeometry g_geometry;
uint8_t* g_character_map = nullptr;
Rect g_graphics_viewport;

namespace {

// The VDU codes and their parameter counts, X(Name, code, parameters).
#define ZUB_VDU_CODES(X)          \
    X(Null, 0, 0)                 \
    X(PrinterByte, 1, 1)          \
    X(PrinterOn, 2, 0)            \
    X(PrinterOff, 3, 0)           \
    X(TextAtText, 4, 0)           \
    X(TextAtGraphics, 5, 0)       \
    X(EnableOutput, 6, 0)         \
    X(Bell, 7, 0)                 \
    X(Back, 8, 0)                 \
    X(Forward, 9, 0)              \
    X(LineFeed, 10, 0)            \
    X(Up, 11, 0)                  \
    X(ClearText, 12, 0)           \
    X(Return, 13, 0)              \
    X(PagedOn, 14, 0)             \
    X(PagedOff, 15, 0)            \
    X(ClearGraphics, 16, 0)       \
    X(TextColour, 17, 1)          \
    X(GraphicsColour, 18, 2)      \
    X(PaletteEntry, 19, 5)        \
    X(DefaultColours, 20, 0)      \
    X(DisableOutput, 21, 0)       \
    X(Mode, 22, 1)                \
    X(Define, 23, 9)              \
    X(GraphicsViewport, 24, 8)    \
    X(Plot, 25, 5)                \
    X(ResetViewports, 26, 0)      \
    X(Escape, 27, 1)              \
    X(TextViewport, 28, 4)        \
    X(Origin, 29, 4)              \
    X(Home, 30, 0)                \
    X(MoveCursor, 31, 2)

enum class VduCode : uint8_t {
#define ZUB_ENUM(name, code, parameters) name = code,
    ZUB_VDU_CODES(ZUB_ENUM)
#undef ZUB_ENUM
};

constexpr uint8_t s_parameter_counts[32] = {
#define ZUB_COUNT(name, code, parameters) parameters,
    ZUB_VDU_CODES(ZUB_COUNT)
#undef ZUB_COUNT
};

// The VDU queue: the code waiting for parameters and how many are still to
// come. Parameters are stored so that the last one always lands in the last
// byte: a code with n parameters finds them in the last n bytes.
constexpr int PARAMETER_BYTES = 9;
struct VduQueue {
    uint8_t code = 0;
    uint8_t remaining = 0;
    uint8_t parameters[PARAMETER_BYTES] = {};
};
VduQueue s_queue;

// The output routing of *OUTPUT and *SPOOL; [active] is set while either
// channel is, so the common path tests one byte.
struct Routing {
    uint8_t output = 0;
    uint8_t spool = 0;
    bool active = false;
};
Routing s_routing;

// The headless copy of the output.
bool s_headless_output = false;
bool s_output_is_terminal = false;
char s_output[8192];
size_t s_output_length = 0;

void emit(char c)
{
    s_output[s_output_length++] = c;
    if (s_output_length == sizeof s_output || (c == '\n' && s_output_is_terminal))
        flush_output();
}

void write_to_channel(uint8_t channel, uint8_t byte)
{
    channel_put(channel, byte);
}

// Records [code] in the character map cell under pixel ([x], [y]).
inline void store_in_map(int32_t x, int32_t y, uint8_t code)
{
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    if (x < 0 || y < 0 || !g_character_map) [[unlikely]]
        return;
    int32_t column = x / cw, row = y / ch;
    if (column < MAP_COLUMNS && row < MAP_ROWS) [[likely]]
        g_character_map[row * MAP_COLUMNS + column] = code;
}

// The mask of a user-defined character: its 8 x 8 dots, each dot_width x
// dot_height pixels. Built afresh for each use; defined characters are rare.
class UserGlyph {
public:
    GlyphMask build(uint8_t code)
    {
        VduVariables const& v = vdu_variables();
        int32_t dw = std::clamp(v.dot_width, 0, MAX_DOT), dh = std::clamp(v.dot_height, 0, MAX_DOT);
        int32_t width = 8 * dw, height = 8 * dh;
        int32_t pitch = (width + 7) / 8;
        std::memset(m_bits, 0, sizeof m_bits);
        uint8_t const* rows = user_characters() + 8 * code;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t row = rows[y / dh];
            for (int32_t x = 0; x < width; ++x)
                if (row & (0x80 >> (x / dw)))
                    m_bits[y * pitch + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
        }
        return { m_bits, width, height, pitch };
    }

private:
    // A dot is at most CW div 8 wide, and cells are at most 127 pixels.
    static constexpr int32_t MAX_DOT = 16;
    uint8_t m_bits[8 * MAX_DOT * 8 * MAX_DOT / 8];
};
UserGlyph s_user_glyph;

bool user_defined(uint8_t code)
{
    return user_characters()[code] != 0;
}

// Algorithm 5: the character at the graphics cursor (VDU 5), drawn
// transparently in the graphics foreground colour and action, clipped to
// the graphics viewport.
void put_graphics_character(uint8_t code)
{
    VduVariables& v = vdu_variables();
    Font const& font = *g_screen_font;
    int32_t width = v.vdu_flags & vdu_flag::VARIABLE_PITCH ? font.advance(code) : g_geometry.cell_width;
    int32_t height = g_geometry.cell_height;
    int32_t x = v.gfx_x, y = v.gfx_y;
    if (code != ' ' && x >= 0 && x < g_geometry.width && y >= 0 && y < g_geometry.height)
        store_in_map(x, y, code);
    GlyphMask glyph = user_defined(code) ? s_user_glyph.build(code) : font.glyph(code);
    glyph.width = std::min(glyph.width, width);
    glyph.height = std::min(glyph.height, height);
    Surface& s = g_shadow_screen;
    s.set_clip(g_graphics_viewport);
    s.draw_glyph_mix(x, y, glyph, palette_index(v.gfx_fg_colour), v.gfx_fg_rop);
    s.reset_clip();
    invalidate_rect(intersect({ x, y, x + width, y + height }, g_graphics_viewport));
    v.gfx_x = x + width;
    if (v.gfx_x >= g_graphics_viewport.right) {
        v.gfx_x = g_graphics_viewport.left;
        graphics_line_down();
    }
}

// A byte of 32 or more when the printer is on, output is disabled, VDU 5 is
// active or the byte is delete.
[[gnu::noinline]] void put_character_slow(uint8_t byte)
{
    uint8_t flags = vdu_variables().vdu_flags;
    if (flags & vdu_flag::PRINTER)
        printer_character(byte);
    if (flags & vdu_flag::DISABLED)
        return;
    if (byte == 127)
        delete_character();
    else if (flags & vdu_flag::GRAPHICS_TEXT)
        put_graphics_character(byte);
    else
        put_text_character(byte);
}

void define(uint8_t const* p)
{
    uint8_t n = p[0];
    if (n == 0) {
        set_cursor_register(p[1], p[2]);
    } else if (n == 1) {
        set_cursor_shown(p[1]);
    } else if (n == 22) {
        select_user_mode(p + 1);
    } else if (n >= 32) {
        uint8_t* table = user_characters();
        std::memcpy(table + 8 * n, p + 1, 8);
        table[n] = 1;
    }
}

int32_t signed_16(uint8_t const* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

// Runs the completed VDU code [code]; its parameters are the last bytes of
// the queue's buffer.
[[gnu::noinline]] void execute(uint8_t code)
{
    VduVariables& v = vdu_variables();
    uint8_t const* p = s_queue.parameters + PARAMETER_BYTES - s_parameter_counts[code];
    if (v.vdu_flags & vdu_flag::DISABLED) [[unlikely]] {
        if (code == 6)
            v.vdu_flags &= uint8_t(~vdu_flag::DISABLED);
        else if (v.vdu_flags & vdu_flag::PRINTER)
            printer_control(code == 1 ? p[0] : code);
        return;
    }
    switch (VduCode(code)) {
    case VduCode::Null:
        break;
    case VduCode::PrinterByte:
        if (v.vdu_flags & vdu_flag::PRINTER)
            printer_control(p[0]);
        break;
    case VduCode::PrinterOn:
        v.vdu_flags |= vdu_flag::PRINTER;
        break;
    case VduCode::PrinterOff:
        v.vdu_flags &= uint8_t(~vdu_flag::PRINTER);
        break;
    case VduCode::TextAtText:
        text_at_text_cursor();
        break;
    case VduCode::TextAtGraphics:
        text_at_graphics_cursor();
        break;
    case VduCode::EnableOutput:
        break;
    case VduCode::Bell:
        // FIXME: the warning beep, once the sound device exists.
        break;
    case VduCode::Back:
        cursor_back();
        break;
    case VduCode::Forward:
        cursor_forward();
        break;
    case VduCode::LineFeed:
        line_feed();
        break;
    case VduCode::Up:
        cursor_up();
        break;
    case VduCode::ClearText:
        clear_text_viewport();
        break;
    case VduCode::Return:
        carriage_return();
        break;
    case VduCode::PagedOn:
        paged_mode_on();
        break;
    case VduCode::PagedOff:
        paged_mode_off();
        break;
    case VduCode::ClearGraphics:
        clear_graphics();
        break;
    case VduCode::TextColour:
        set_text_colour(p[0]);
        break;
    case VduCode::GraphicsColour:
        set_graphics_colour(p[0], p[1]);
        break;
    case VduCode::PaletteEntry:
        set_palette_entry_vdu(p);
        break;
    case VduCode::DefaultColours:
        default_colours();
        break;
    case VduCode::DisableOutput:
        v.vdu_flags |= vdu_flag::DISABLED;
        break;
    case VduCode::Mode:
        select_mode(p[0]);
        break;
    case VduCode::Define:
        define(p);
        break;
    case VduCode::GraphicsViewport:
        set_graphics_viewport(p);
        break;
    case VduCode::Plot:
        plot(p[0], signed_16(p + 1), signed_16(p + 3));
        break;
    case VduCode::ResetViewports:
        reset_viewports(true);
        break;
    case VduCode::Escape:
        put_text_character(p[0]);
        break;
    case VduCode::TextViewport:
        set_text_viewport(int8_t(p[0]), int8_t(p[1]), int8_t(p[2]), int8_t(p[3]));
        break;
    case VduCode::Origin:
        v.origin_x = signed_16(p);
        v.origin_y = signed_16(p + 2);
        break;
    case VduCode::Home:
        cursor_home();
        break;
    case VduCode::MoveCursor:
        move_text_cursor(p[0], p[1]);
        break;
    }
}

// The VDU stream: parameters, control codes and characters.
inline void vdu_write(uint8_t byte)
{
    if (s_headless_output) [[unlikely]] {
        if (s_queue.remaining == 0 && (byte >= 32 ? byte != 127 : byte == 10))
            emit(byte == 10 ? '\n' : char(byte));
    }
    if (s_queue.remaining) {
        s_queue.parameters[PARAMETER_BYTES - s_queue.remaining] = byte;
        if (--s_queue.remaining == 0)
            execute(s_queue.code);
        return;
    }
    if (byte >= 32) [[likely]] {
        constexpr uint8_t slow = vdu_flag::PRINTER | vdu_flag::DISABLED | vdu_flag::GRAPHICS_TEXT;
        if ((vdu_variables().vdu_flags & slow) || byte == 127) [[unlikely]]
            put_character_slow(byte);
        else
            put_text_character(byte);
        return;
    }
    uint8_t count = s_parameter_counts[byte];
    if (count == 0) {
        execute(byte);
        return;
    }
    s_queue.code = byte;
    s_queue.remaining = count;
}

[[gnu::noinline]] void routed_write(uint8_t byte)
{
    if (s_routing.output)
        write_to_channel(s_routing.output, byte);
    else
        vdu_write(byte);
    // The spool channel is off while its own write runs, so that output
    // the write causes is not spooled again.
    if (uint8_t spool = s_routing.spool) {
        s_routing.spool = 0;
        write_to_channel(spool, byte);
        s_routing.spool = spool;
    }
}

void update_routing()
{
    s_routing.active = s_routing.output || s_routing.spool;
}

}

uint8_t* user_characters()
{
    return address_of(g_memory.base + workspace::USER_CHARACTERS);
}

void oswrch(uint8_t byte)
{
    if (s_routing.active) [[unlikely]] {
        routed_write(byte);
        return;
    }
    vdu_write(byte);
}

void set_output_channel(uint8_t channel)
{
    s_routing.output = channel;
    update_routing();
}

void set_spool_channel(uint8_t channel)
{
    s_routing.spool = channel;
    update_routing();
}

void put_text_character(uint8_t code)
{
    VduVariables& v = vdu_variables();
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    // A character written below the viewport scrolls first: the wrap after
    // the last cell of the bottom line leaves the cursor there.
    if (v.text_y + ch > v.text_bottom) [[unlikely]]
        deferred_scroll();
    if (teletext_mode()) [[unlikely]] {
        // The teletext renderer stores the character and redraws.
        teletext_write(v.text_x / cw, v.text_y / ch, code);
        v.text_x += cw;
    } else {
        store_in_map(v.text_x, v.text_y, code);
        Font const& font = *g_screen_font;
        int32_t width = cw;
        if (v.vdu_flags & vdu_flag::VARIABLE_PITCH) [[unlikely]]
            width = font.advance(code);
        Rect cell { v.text_x, v.text_y, v.text_x + width, v.text_y + ch };
        GlyphMask glyph = user_defined(code) ? s_user_glyph.build(code) : font.glyph(code);
        g_shadow_screen.draw_glyph_opaque(cell.left, cell.top, width, ch, glyph);
        invalidate_rect(cell);
        v.text_x = cell.right;
    }
    if (v.text_x + cw > v.text_right) {
        v.text_x = v.text_left;
        pause_check();
        v.text_y += ch;
    }
}

void vdu_initialise()
{
    VduVariables& v = vdu_variables();
    s_queue = {};
    s_routing = {};
    g_screen_font = &default_font();
    v.cursor_end = uint8_t(g_geometry.cell_height);
    v.gfx_fg_rop = rop::COPY_PEN;
    v.gfx_fg_colour = 0;
    v.gfx_bg_rop = rop::COPY_PEN;
    v.gfx_bg_colour = 15;
    v.text_fg_colour = 0;
    v.text_bg_colour = 15;
    v.colour_mask = 15;
    v.dot_width = 1;
    v.dot_height = 1;
    std::memset(address_of(g_memory.base + workspace::FUNCTION_KEYS), 0, 256);
    std::memset(user_characters(), 0, 256);
    // The shadow screen's own colours stay black on white until the first
    // COLOUR, VDU 20 or MODE.
    vdu_screen_reset();
}

void vdu_screen_reset()
{
    VduVariables& v = vdu_variables();
    v.vdu_flags &= uint8_t(~(vdu_flag::VARIABLE_PITCH | vdu_flag::GRAPHICS_TEXT));
    v.cursor_start &= uint8_t(~(CURSOR_VDU5 | CURSOR_HIDDEN));
    // One caret refresh, by the shape reset, serves VDU 4 and cursor on too.
    cursor_shape_reset();
    reset_viewports(false);
    clear_text_viewport(false);
    if (g_character_map)
        std::memset(g_character_map, ' ', MAP_SIZE);
}

void vdu_cancel_sequence()
{
    s_queue.remaining = 0;
}

bool vdu_idle()
{
    return s_queue.remaining == 0;
}

uint8_t character_at(int32_t x, int32_t y)
{
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    if (!g_character_map || cw <= 0 || ch <= 0 || x < 0 || y < 0)
        return ' ';
    int32_t column = x / cw, row = y / ch;
    if (column >= MAP_COLUMNS || row >= MAP_ROWS)
        return ' ';
    return g_character_map[row * MAP_COLUMNS + column];
}

uint8_t character_at_cursor()
{
    VduVariables const& v = vdu_variables();
    uint8_t code = character_at(v.text_x, v.text_y);
    return teletext_mode() ? teletext_printed_code(code) : code;
}

void read_character_definition(uint8_t code, uint8_t rows[8])
{
    // Codes below 32 cannot be defined: their table entries are the flags.
    uint8_t const* table = user_characters();
    if (code >= 32 && (table[code] || code >= 128))
        std::memcpy(rows, table + 8 * code, 8);
    else
        std::memcpy(rows, builtin_shape(code), 8);
}

uint32_t text_column()
{
    VduVariables const& v = vdu_variables();
    return uint32_t(v.text_x - v.text_left) / uint32_t(g_geometry.cell_width);
}

uint32_t text_row()
{
    VduVariables const& v = vdu_variables();
    return uint32_t(v.text_y - v.text_top) / uint32_t(g_geometry.cell_height);
}

void set_headless_output(bool on)
{
    s_headless_output = on;
    s_output_is_terminal = on && isatty(1);
}

void flush_output()
{
    size_t done = 0;
    while (done < s_output_length) {
        ssize_t n = write(1, s_output + done, s_output_length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    s_output_length = 0;
}


Packed fn_pos(uint8_t const*&)
{
    return pack_integer(int32_t(text_column()));
}

Packed fn_vpos(uint8_t const*&)
{
    return pack_integer(int32_t(text_row()));
}

}
