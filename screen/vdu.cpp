#include "screen/vdu.h"

#include "host/surface.h"
#include "host/window.h"
#include "screen/font.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zub {

ScreenGeometry g_geometry;
uint8_t* g_character_map = nullptr;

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

Font const* s_font = nullptr;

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

// User-defined characters: 256 flags, then 8 rows per character at 8 x code.
uint8_t* user_characters()
{
    return address_of(g_memory.base + workspace::USER_CHARACTERS);
}

Rect text_viewport()
{
    VduVariables const& v = vdu_variables();
    return { v.text_left, v.text_top, v.text_right, v.text_bottom };
}

Font const& screen_font()
{
    if (!s_font) [[unlikely]]
        s_font = &default_font();
    return *s_font;
}

void store_in_map(int32_t x, int32_t y, uint8_t code)
{
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    if (!g_character_map || cw <= 0 || ch <= 0 || x < 0 || y < 0)
        return;
    int32_t column = x / cw, row = y / ch;
    if (column < MAP_COLUMNS && row < MAP_ROWS)
        g_character_map[row * MAP_COLUMNS + column] = code;
}

// The character-map cells that lie in [r]: columns [c0, c1), rows [r0, r1).
struct MapArea {
    int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

MapArea map_area(Rect r)
{
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    if (!g_character_map || cw <= 0 || ch <= 0)
        return {};
    MapArea a { std::max(r.left, 0) / cw, std::min(r.right / cw, MAP_COLUMNS),
                std::max(r.top, 0) / ch, std::min(r.bottom / ch, MAP_ROWS) };
    if (a.c1 <= a.c0 || a.r1 <= a.r0)
        return {};
    return a;
}

void clear_map(MapArea a)
{
    for (int32_t row = a.r0; row < a.r1; ++row)
        std::memset(g_character_map + row * MAP_COLUMNS + a.c0, ' ', size_t(a.c1 - a.c0));
}

// Scrolls the text viewport one line up ([up]) or down: the character map
// and the pixels move by one row, the uncovered line takes the background.
void scroll_text(bool up)
{
    Rect viewport = text_viewport();
    int32_t ch = g_geometry.cell_height;
    MapArea a = map_area(viewport);
    if (a.r1 - a.r0 > 1) {
        size_t width = size_t(a.c1 - a.c0);
        if (up) {
            for (int32_t row = a.r0; row + 1 < a.r1; ++row)
                std::memcpy(g_character_map + row * MAP_COLUMNS + a.c0, g_character_map + (row + 1) * MAP_COLUMNS + a.c0, width);
        } else {
            for (int32_t row = a.r1 - 1; row > a.r0; --row)
                std::memcpy(g_character_map + row * MAP_COLUMNS + a.c0, g_character_map + (row - 1) * MAP_COLUMNS + a.c0, width);
        }
    }
    if (a.r1 > a.r0)
        clear_map(up ? MapArea { a.c0, a.c1, a.r1 - 1, a.r1 } : MapArea { a.c0, a.c1, a.r0, a.r0 + 1 });
    Surface& s = g_shadow_screen;
    s.scroll_rect(viewport, up ? -ch : ch);
    Rect line = up ? Rect { viewport.left, viewport.bottom - ch, viewport.right, viewport.bottom }
                   : Rect { viewport.left, viewport.top, viewport.right, viewport.top + ch };
    s.fill_rect(intersect(line, viewport), s.background_colour());
    invalidate_rect(viewport);
}

// The scroll of a line feed at the bottom of the viewport.
// FIXME: the paged-mode check (VDU 14) before it.
void scroll_up_for_line_feed()
{
    scroll_text(true);
}

// FIXME: the pause check (Pause, or Shift and Ctrl held) at every line feed
// and wrap, once the key state can be read.
void pause_check()
{
}

void cursor_up()
{
    VduVariables& v = vdu_variables();
    v.text_y -= g_geometry.cell_height;
    if (v.text_y < v.text_top) {
        v.text_y += g_geometry.cell_height;
        scroll_text(false);
    }
}

void line_feed()
{
    VduVariables& v = vdu_variables();
    pause_check();
    v.text_y += g_geometry.cell_height;
    if (v.text_y + g_geometry.cell_height > v.text_bottom) {
        v.text_y -= g_geometry.cell_height;
        scroll_up_for_line_feed();
    }
}

void cursor_back()
{
    VduVariables& v = vdu_variables();
    int32_t cw = g_geometry.cell_width;
    v.text_x -= cw;
    if (v.text_x < v.text_left) {
        v.text_x = cw > 0 ? (v.text_right / cw - 1) * cw : v.text_left;
        cursor_up();
    }
}

void home()
{
    VduVariables& v = vdu_variables();
    v.text_x = v.text_left;
    v.text_y = v.text_top;
}

void clear_text_viewport()
{
    home();
    Rect viewport = text_viewport();
    clear_map(map_area(viewport));
    g_shadow_screen.fill_rect(viewport, g_shadow_screen.background_colour());
    invalidate_rect(viewport);
}

// Reset of viewports, origin and cursors to a screen of W x H.
void reset_viewports()
{
    VduVariables& v = vdu_variables();
    v.text_left = 0;
    v.text_top = 0;
    v.text_right = g_geometry.width;
    v.text_bottom = g_geometry.height;
    home();
    v.origin_x = v.origin_y = 0;
    v.gfx_x = v.prev_x = 0;
    v.gfx_y = v.prev_y = g_geometry.height - 1;
    // FIXME: the graphics viewport region (0, 0, W, H) once graphics exist.
}

void cursor_shape_reset()
{
    VduVariables& v = vdu_variables();
    uint8_t rows = v.vdu_flags & vdu_flag::OVERTYPE ? 0 : uint8_t(v.cursor_end - 2) & 31;
    v.cursor_start = uint8_t((v.cursor_start & (CURSOR_HIDDEN | CURSOR_VDU5)) | rows);
    request_caret_refresh();
}

void text_at_text_cursor()
{
    VduVariables& v = vdu_variables();
    v.vdu_flags &= uint8_t(~vdu_flag::GRAPHICS_TEXT);
    v.cursor_start &= uint8_t(~CURSOR_VDU5);
    request_caret_refresh();
}

// Draws the user definition of [code] over [cell]: 8 x 8 dots of
// dot_width x dot_height from the top left, on a cell cleared to the
// background colour.
void draw_user_character(uint8_t code, Rect cell)
{
    VduVariables const& v = vdu_variables();
    Surface& s = g_shadow_screen;
    s.fill_rect(cell, s.background_colour());
    uint8_t const* rows = user_characters() + 8 * code;
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t c = 0; c < 8; ++c) {
            if (rows[r] & (0x80 >> c)) {
                int32_t x = cell.left + c * v.dot_width, y = cell.top + r * v.dot_height;
                s.fill_rect(intersect({ x, y, x + v.dot_width, y + v.dot_height }, cell), s.text_colour());
            }
        }
    }
}

// Writes [code] as a character at the text cursor.
void put_character(uint8_t code)
{
    VduVariables& v = vdu_variables();
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    // A character written below the viewport scrolls first: the wrap after
    // the last cell of the bottom line leaves the cursor there.
    if (v.text_y + ch > v.text_bottom) {
        v.text_y -= ch;
        scroll_up_for_line_feed();
    }
    // FIXME: MODE 7 hands the character to the teletext renderer.
    store_in_map(v.text_x, v.text_y, code);
    Rect cell { v.text_x, v.text_y, v.text_x + cw, v.text_y + ch };
    // FIXME: the measured extent of a variable-pitch *FONT (flag bit 6).
    if (user_characters()[code]) [[unlikely]]
        draw_user_character(code, cell);
    else
        g_shadow_screen.draw_glyph_opaque(cell.left, cell.top, cw, ch, screen_font().glyph(code));
    invalidate_rect(cell);
    v.text_x = cell.right;
    if (v.text_x + cw > v.text_right) {
        v.text_x = v.text_left;
        pause_check();
        v.text_y += ch;
    }
}

void delete_character()
{
    // FIXME: VDU 5 deletes at the graphics cursor.
    cursor_back();
    put_character(' ');
    cursor_back();
}

void set_text_viewport(int8_t left, int8_t bottom, int8_t right, int8_t top)
{
    VduVariables& v = vdu_variables();
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    int32_t l = left * cw, t = top * ch, r = (right + 1) * cw, b = (bottom + 1) * ch;
    if (!(0 <= l && l < r && r <= g_geometry.width && 0 <= t && t < b && b <= g_geometry.height))
        return;
    v.text_left = l;
    v.text_top = t;
    v.text_right = r;
    v.text_bottom = b;
    if (v.text_x < l || v.text_x >= r || v.text_y < t || v.text_y >= b)
        home();
}

void move_cursor(uint8_t column, uint8_t row)
{
    VduVariables& v = vdu_variables();
    if (column >= 128 || row >= 128)
        return;
    int32_t x = column * g_geometry.cell_width + v.text_left;
    int32_t y = row * g_geometry.cell_height + v.text_top;
    if (y > v.text_bottom || x > v.text_right)
        return;
    v.text_x = x;
    v.text_y = y;
}

void define(uint8_t const* p)
{
    VduVariables& v = vdu_variables();
    uint8_t n = p[0];
    if (n == 0) {
        if (p[1] == 10)
            v.cursor_start = p[2];
        else if (p[1] == 11)
            v.cursor_end = p[2];
        else
            return;
        request_caret_refresh();
    } else if (n == 1) {
        if (p[1] == 0)
            v.cursor_start |= CURSOR_HIDDEN;
        else
            v.cursor_start &= uint8_t(~CURSOR_HIDDEN);
        request_caret_refresh();
    } else if (n >= 32) {
        uint8_t* table = user_characters();
        std::memcpy(table + 8 * n, p + 1, 8);
        table[n] = 1;
    }
    // FIXME: n = 22, the user-defined mode.
}

// Runs the completed VDU code [code]; its parameters are the last bytes of
// the queue's buffer.
[[gnu::noinline]] void execute(uint8_t code)
{
    VduVariables& v = vdu_variables();
    uint8_t const* p = s_queue.parameters + PARAMETER_BYTES - s_parameter_counts[code];
    if (v.vdu_flags & vdu_flag::DISABLED) {
        if (code == 6)
            v.vdu_flags &= uint8_t(~vdu_flag::DISABLED);
        // FIXME: code 1, and every other code while the printer is enabled,
        // goes to the printer.
        return;
    }
    // FIXME: while VDU 5 is active, 8, 9, 10, 11, 13 and 30 move the
    // graphics cursor.
    switch (VduCode(code)) {
    case VduCode::PrinterOn:
        v.vdu_flags |= vdu_flag::PRINTER;
        break;
    case VduCode::PrinterOff:
        v.vdu_flags &= uint8_t(~vdu_flag::PRINTER);
        break;
    case VduCode::TextAtText:
        text_at_text_cursor();
        break;
    case VduCode::DisableOutput:
        v.vdu_flags |= vdu_flag::DISABLED;
        break;
    case VduCode::Back:
        cursor_back();
        break;
    case VduCode::Forward:
        if (v.text_y + g_geometry.cell_height > v.text_bottom) {
            v.text_y -= g_geometry.cell_height;
            scroll_up_for_line_feed();
        }
        v.text_x += g_geometry.cell_width;
        if (v.text_x + g_geometry.cell_width > v.text_right) {
            v.text_x = v.text_left;
            line_feed();
        }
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
        v.text_x = v.text_left;
        break;
    case VduCode::Define:
        define(p);
        break;
    case VduCode::ResetViewports: {
        int32_t width, height;
        client_size(width, height);
        if (height != 0) {
            g_geometry.width = width;
            g_geometry.height = height;
        }
        reset_viewports();
        break;
    }
    case VduCode::Escape:
        put_character(p[0]);
        break;
    case VduCode::TextViewport:
        set_text_viewport(int8_t(p[0]), int8_t(p[1]), int8_t(p[2]), int8_t(p[3]));
        break;
    case VduCode::Home:
        home();
        break;
    case VduCode::MoveCursor:
        move_cursor(p[0], p[1]);
        break;
    default:
        // FIXME: printer output, VDU 5, bell, paged mode, colours, palette,
        // MODE, graphics viewport, PLOT and origin.
        break;
    }
}

}

void oswrch(uint8_t byte)
{
    // FIXME: *OUTPUT and *SPOOL routing once channels exist.
    if (s_headless_output) {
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
        // FIXME: printable bytes go to the printer first while it is enabled.
        if (vdu_variables().vdu_flags & vdu_flag::DISABLED)
            return;
        if (byte == 127)
            delete_character();
        else
            put_character(byte);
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

void vdu_initialise()
{
    VduVariables& v = vdu_variables();
    s_queue = {};
    s_font = &default_font();
    v.cursor_end = uint8_t(g_geometry.cell_height);
    v.gfx_fg_rop = 0;
    v.gfx_fg_colour = 0;
    v.gfx_bg_rop = 0;
    v.gfx_bg_colour = 15;
    v.text_fg_colour = 0;
    v.text_bg_colour = 15;
    v.colour_mask = 15;
    v.dot_width = 1;
    v.dot_height = 1;
    std::memset(address_of(g_memory.base + workspace::FUNCTION_KEYS), 0, 256);
    std::memset(user_characters(), 0, 256);

    // The screen reset; the shadow screen's own colours stay black on white
    // until the first COLOUR or MODE.
    v.vdu_flags &= uint8_t(~vdu_flag::VARIABLE_PITCH);
    v.vdu_flags &= uint8_t(~vdu_flag::GRAPHICS_TEXT);
    v.cursor_start &= uint8_t(~(CURSOR_VDU5 | CURSOR_HIDDEN));
    cursor_shape_reset();
    reset_viewports();
    clear_text_viewport();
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

uint8_t character_at_cursor()
{
    VduVariables const& v = vdu_variables();
    int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
    // FIXME: MODE 7 translates the stored code back.
    if (!g_character_map || cw <= 0 || ch <= 0 || v.text_x < 0 || v.text_y < 0)
        return ' ';
    int32_t column = v.text_x / cw, row = v.text_y / ch;
    if (column >= MAP_COLUMNS || row >= MAP_ROWS)
        return ' ';
    return g_character_map[row * MAP_COLUMNS + column];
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

}
