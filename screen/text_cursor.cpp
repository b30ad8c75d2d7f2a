/*
 * Moves the text cursor, or the graphics cursor in VDU 5 mode, and scrolls, clears and sizes the
 * text viewport. The public cursor moves test the GRAPHICS_TEXT flag first: graphics moves wrap
 * inside g_graphics_viewport without scrolling or printing, while text moves go to the printer
 * through mirror and then change text_x and text_y. Text helpers call the unmirrored versions of
 * each other, so one move sends the printer one code. Positions and viewport edges are pixels held
 * in vdu_variables(), stepped by the cell size in g_geometry. Scrolling and clearing change the
 * character map before the pixels, because MODE 7 redraws from the map.
 */
#include "screen/text_cursor.h"

#include "core/host.h"
#include "core/surface.h"
#include "screen/teletext.h"
#include "screen/vdu.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zub {

namespace {

// A net count: a scroll up adds one and a scroll down takes one away, so equal readings do not
// prove that nothing scrolled.
int32_t s_scroll_count = 0;

bool graphics_text()
{
    return (vdu_variables().vdu_flags & vdu_flag::GRAPHICS_TEXT) != 0;
}

// Applies [code] to the printer too while it is enabled.
void mirror(uint8_t code)
{
    if (vdu_variables().vdu_flags & vdu_flag::PRINTER) [[unlikely]]
        printer_control(code);
}

Rect text_viewport()
{
    VduVariables const& v = vdu_variables();
    return { v.text_left, v.text_top, v.text_right, v.text_bottom };
}

// The character-map cells that lie in [r]: columns [c0, c1), rows [r0, r1).
struct MapArea {
    // The default, all zero, is the empty area, on which clear_map and the copying in scroll_text
    // do nothing.
    int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

// Divides pixel edges by the cell size, rounding down, so a part cell at the right or bottom is
// left out: with 16-pixel cells a right edge of 645 gives c1 = 40. The area is empty when there is
// no map or a cell size is not positive, which also guards the divisions.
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
// MODE 7 re-renders the screen from the character map instead.
void scroll_text(bool up)
{
    Rect viewport = text_viewport();
    int32_t ch = g_geometry.cell_height;
    s_scroll_count += up ? 1 : -1;
    MapArea a = map_area(viewport);
    if (a.r1 - a.r0 > 1) {
        size_t width = size_t(a.c1 - a.c0);
        if (up) {
            // Going up, rows are copied from the top down so that each source row is read before
            // it is overwritten; going down needs the opposite order.
            for (int32_t row = a.r0; row + 1 < a.r1; ++row)
                std::memcpy(g_character_map + row * MAP_COLUMNS + a.c0, g_character_map + (row + 1) * MAP_COLUMNS + a.c0, width);
        } else {
            for (int32_t row = a.r1 - 1; row > a.r0; --row)
                std::memcpy(g_character_map + row * MAP_COLUMNS + a.c0, g_character_map + (row - 1) * MAP_COLUMNS + a.c0, width);
        }
    }
    // A viewport one row high skips the copying above, but its single row is still cleared.
    if (a.r1 > a.r0)
        clear_map(up ? MapArea { a.c0, a.c1, a.r1 - 1, a.r1 } : MapArea { a.c0, a.c1, a.r0, a.r0 + 1 });
    if (teletext_mode()) {
        teletext_render();
        return;
    }
    Surface& s = g_shadow_screen;
    s.scroll_rect(viewport, up ? -ch : ch);
    Rect line = up ? Rect { viewport.left, viewport.bottom - ch, viewport.right, viewport.bottom }
                   : Rect { viewport.left, viewport.top, viewport.right, viewport.top + ch };
    // The intersection matters when the viewport is lower than one cell, where the line would
    // reach outside it.
    s.fill_rect(intersect(line, viewport), s.background_colour());
    invalidate_rect(viewport);
}

// Waits, polling the keys every 20 ms, while [hold] says so; a pending
// Escape (or quit) ends the wait. Without a keyboard (headless) there is
// nothing to wait for.
template<typename Hold>
void wait_while(Hold hold)
{
    if (!keyboard_state_available())
        return;
    // Testing once before flush_output keeps the usual case, with nothing held, free of a flush.
    if (!hold())
        return;
    flush_output();
    while (hold()) {
        if (poll_during_wait())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The paged-mode count for a cursor on row [row]: 128 plus the scrolls
// still allowed, at most 255.
uint8_t page_count_for_row(int32_t row)
{
    // Row 24 gives 128 + 18 = 146, rows 0 to 6 give 128, and the cap applies from row 133 on. The
    // result is never 0, which means that paged mode is off.
    return uint8_t(std::min(128 + std::max(0, row - 6), 255));
}

// The paged-mode check before a scroll up: after the allowed scrolls,
// output waits for Shift (or Escape) and the count starts again.
void paged_check()
{
    VduVariables& v = vdu_variables();
    if (v.page_count == 0) [[likely]]
        return;
    // From 146, eighteen scrolls bring the count down to 128 and pass; the nineteenth makes it 127
    // and waits.
    if (--v.page_count >= 128)
        return;
    int32_t ch = g_geometry.cell_height;
    // The count restarts as if the cursor were on the viewport's last row, and before the wait, so
    // that an Escape out of it still leaves a valid count.
    v.page_count = page_count_for_row((v.text_bottom - v.text_top) / ch - 1);
    wait_while([] { return !shift_down(); });
}

void scroll_up_for_line_feed()
{
    paged_check();
    scroll_text(true);
}

// The text-cursor moves without their mirror.
void text_up()
{
    VduVariables& v = vdu_variables();
    // On the top row the cursor ends where it was and the text moves down instead.
    v.text_y -= g_geometry.cell_height;
    if (v.text_y < v.text_top) {
        v.text_y += g_geometry.cell_height;
        scroll_text(false);
    }
}

void text_line_feed()
{
    VduVariables& v = vdu_variables();
    pause_check();
    v.text_y += g_geometry.cell_height;
    // The row must fit whole above text_bottom; otherwise the step is undone and the text scrolls
    // under a cursor that stays put.
    if (v.text_y + g_geometry.cell_height > v.text_bottom) {
        v.text_y -= g_geometry.cell_height;
        scroll_up_for_line_feed();
    }
}

void text_back()
{
    VduVariables& v = vdu_variables();
    int32_t cw = g_geometry.cell_width;
    v.text_x -= cw;
    if (v.text_x < v.text_left) {
        // The last whole column: with text_right 640 and 8-pixel cells, (80 - 1) * 8 = 632.
        // Stepping back from the top-left cell therefore also scrolls down, through text_up.
        v.text_x = (v.text_right / cw - 1) * cw;
        text_up();
    }
}

void text_home()
{
    VduVariables& v = vdu_variables();
    v.text_x = v.text_left;
    v.text_y = v.text_top;
}

// The graphics-cursor moves of VDU 5 mode.
void graphics_up()
{
    VduVariables& v = vdu_variables();
    v.gfx_y -= g_geometry.cell_height;
    if (v.gfx_y < g_graphics_viewport.top)
        v.gfx_y = g_graphics_viewport.bottom - g_geometry.cell_height;
}

void graphics_back()
{
    VduVariables& v = vdu_variables();
    v.gfx_x -= g_geometry.cell_width;
    if (v.gfx_x < g_graphics_viewport.left) {
        v.gfx_x = g_graphics_viewport.right - g_geometry.cell_width;
        graphics_up();
    }
}

}

void cursor_back()
{
    if (graphics_text()) {
        graphics_back();
        return;
    }
    mirror(8);
    text_back();
}

void cursor_forward()
{
    VduVariables& v = vdu_variables();
    if (graphics_text()) {
        v.gfx_x += g_geometry.cell_width;
        if (v.gfx_x >= g_graphics_viewport.right) {
            v.gfx_x = g_graphics_viewport.left;
            graphics_line_down();
        }
        return;
    }
    mirror(9);
    // A cursor parked below the viewport is brought back in before the column changes, so the step
    // starts from a visible row.
    deferred_scroll();
    v.text_x += g_geometry.cell_width;
    if (v.text_x + g_geometry.cell_width > v.text_right) {
        v.text_x = v.text_left;
        text_line_feed();
    }
}

void line_feed()
{
    if (graphics_text()) {
        graphics_line_down();
        return;
    }
    mirror(10);
    text_line_feed();
}

void cursor_up()
{
    if (graphics_text()) {
        graphics_up();
        return;
    }
    mirror(11);
    text_up();
}

void carriage_return()
{
    VduVariables& v = vdu_variables();
    if (graphics_text()) {
        v.gfx_x = g_graphics_viewport.left;
        return;
    }
    mirror(13);
    v.text_x = v.text_left;
}

void cursor_home()
{
    VduVariables& v = vdu_variables();
    if (graphics_text()) {
        v.gfx_x = g_graphics_viewport.left;
        v.gfx_y = g_graphics_viewport.top;
        return;
    }
    mirror(30);
    text_home();
}

// Takes a cell position relative to the viewport and ignores one too far out. One row past the end
// is accepted: with 25 rows of 20 pixels from 0, row 25 gives y = 500 and is kept, row 26 is not.
// No scroll happens here; deferred_scroll does it later.
void move_text_cursor(uint8_t column, uint8_t row)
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

// With [mirror_it] false the screen is cleared without sending the form feed to the printer.
void clear_text_viewport(bool mirror_it)
{
    if (mirror_it)
        mirror(12);
    text_home();
    Rect viewport = text_viewport();
    clear_map(map_area(viewport));
    if (teletext_mode()) {
        teletext_render();
        return;
    }
    g_shadow_screen.fill_rect(viewport, g_shadow_screen.background_colour());
    invalidate_rect(viewport);
}

void delete_character()
{
    VduVariables& v = vdu_variables();
    if (!graphics_text()) {
        // Uses text_back, not cursor_back, so that neither step back is mirrored as code 8.
        text_back();
        put_text_character(' ');
        text_back();
        return;
    }
    // The cell left of the graphics cursor takes the graphics background
    // colour and action; the previous point becomes the cursor's new place.
    graphics_back();
    Rect cell { v.gfx_x, v.gfx_y, v.gfx_x + g_geometry.cell_width, v.gfx_y + g_geometry.cell_height };
    Surface& s = g_shadow_screen;
    // The clip keeps a cell that sticks out of the graphics viewport from changing pixels beyond
    // it; the screen is left unclipped afterwards.
    s.set_clip(g_graphics_viewport);
    s.fill_rect_mix(cell, palette_index(v.gfx_bg_colour), v.gfx_bg_rop);
    s.reset_clip();
    invalidate_rect(intersect(cell, g_graphics_viewport));
    v.prev_x = v.gfx_x;
    v.prev_y = v.gfx_y;
}

void paged_mode_on()
{
    VduVariables& v = vdu_variables();
    // Counts from the cursor's present row: on row 10 the count is 132, so four scrolls pass and
    // the fifth waits.
    v.page_count = page_count_for_row((v.text_y - v.text_top) / g_geometry.cell_height);
}

void paged_mode_off()
{
    vdu_variables().page_count = 0;
}

// Edges are inclusive cell numbers, turned into pixels with exclusive right and bottom: 0, 24, 39,
// 0 with 16 x 20 cells gives 0..640 by 0..500. A viewport that is empty or leaves the screen is
// ignored whole, and the cursor goes home only if the new one excludes it.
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
        text_home();
}

void reset_viewports(bool read_client)
{
    VduVariables& v = vdu_variables();
    if (read_client) {
        int32_t width, height;
        client_size(width, height);
        // A window made larger than the shadow screen still has only the
        // shadow screen to draw on.
        if (height != 0) {
            // A client height of 0 keeps the previous geometry, so the viewports below are never
            // built from it.
            g_geometry.width = std::clamp(width, 0, SHADOW_WIDTH);
            g_geometry.height = std::clamp(height, 0, SHADOW_HEIGHT);
        }
    }
    v.text_left = 0;
    v.text_top = 0;
    v.text_right = g_geometry.width;
    v.text_bottom = g_geometry.height;
    text_home();
    v.origin_x = v.origin_y = 0;
    v.gfx_x = v.prev_x = 0;
    // Pixel rows count downwards, so height - 1 puts the graphics cursor on the bottom row.
    v.gfx_y = v.prev_y = g_geometry.height - 1;
    g_graphics_viewport = { 0, 0, g_geometry.width, g_geometry.height };
    v.gfx_region = address_value(&g_graphics_viewport);
}

void deferred_scroll()
{
    VduVariables& v = vdu_variables();
    // For a cursor at y = 500 with text_bottom 500 and 20-pixel cells, it returns to 480 and the
    // text scrolls up once. A row that already fits is left alone.
    if (v.text_y + g_geometry.cell_height > v.text_bottom) {
        v.text_y -= g_geometry.cell_height;
        scroll_up_for_line_feed();
    }
}

void pause_check()
{
    wait_while(pause_keys_down);
}

void graphics_line_down()
{
    VduVariables& v = vdu_variables();
    v.gfx_y += g_geometry.cell_height;
    // Wraps only once the cell's top reaches the bottom edge, so a cell may start inside the
    // viewport and stick out below.
    if (v.gfx_y >= g_graphics_viewport.bottom)
        v.gfx_y = g_graphics_viewport.top;
}

void text_at_text_cursor()
{
    VduVariables& v = vdu_variables();
    // The text flag and the cursor's CURSOR_VDU5 bit change together, here and in
    // text_at_graphics_cursor.
    v.vdu_flags &= uint8_t(~vdu_flag::GRAPHICS_TEXT);
    v.cursor_start &= uint8_t(~CURSOR_VDU5);
    request_caret_refresh();
}

void text_at_graphics_cursor()
{
    // MODE 7 has no text at the graphics cursor, so the request selects the text cursor instead.
    if (teletext_mode()) {
        text_at_text_cursor();
        return;
    }
    VduVariables& v = vdu_variables();
    v.vdu_flags |= vdu_flag::GRAPHICS_TEXT;
    v.cursor_start |= CURSOR_VDU5;
    request_caret_refresh();
}

void set_cursor_register(uint8_t reg, uint8_t value)
{
    VduVariables& v = vdu_variables();
    // Replaces the whole byte, including the CURSOR_HIDDEN and CURSOR_VDU5 bits kept in it.
    if (reg == 10)
        v.cursor_start = value;
    else if (reg == 11)
        v.cursor_end = value;
    else
        return;
    request_caret_refresh();
}

void set_cursor_shown(uint8_t n)
{
    VduVariables& v = vdu_variables();
    if (n == 0)
        v.cursor_start |= CURSOR_HIDDEN;
    else
        v.cursor_start &= uint8_t(~CURSOR_HIDDEN);
    request_caret_refresh();
}

int32_t text_scroll_count()
{
    return s_scroll_count;
}

void cursor_shape_reset()
{
    VduVariables& v = vdu_variables();
    // The first row is 0 in overtype mode, otherwise two less than cursor_end: 20 gives 18. The
    // mask keeps it in 0..31, clear of the two flag bits preserved below.
    uint8_t rows = v.vdu_flags & vdu_flag::OVERTYPE ? 0 : uint8_t(v.cursor_end - 2) & 31;
    v.cursor_start = uint8_t((v.cursor_start & (CURSOR_HIDDEN | CURSOR_VDU5)) | rows);
    request_caret_refresh();
}

}
