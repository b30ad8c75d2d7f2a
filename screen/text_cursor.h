#pragma once
// The text cursor, the viewports and scrolling: the VDU codes that move the
// cursor (8 to 11, 13, 30, 31), clear and scroll the text viewport (12 and
// the scrolls of line feeds and characters), set the viewports (26, 28), set
// the cursor's appearance (4, 5, 23 with 0 or 1) and hold output back (the
// pause keys and paged mode, 14 and 15).
//
// While VDU 5 is in force, 8, 9, 10, 11, 13 and 30 move the graphics cursor
// instead, inside the graphics viewport and without scrolling. Codes acting
// on the text cursor are mirrored to the printer while it is enabled.

#include <cstdint>

namespace zub {

// VDU 8, 9, 10 and 11: one cell back, forward, down (a line feed) or up.
void cursor_back();
void cursor_forward();
void line_feed();
void cursor_up();

// VDU 13: to the left edge of the viewport.
void carriage_return();

// VDU 30: to the top-left corner of the viewport.
void cursor_home();

// VDU 31: the text cursor to [column], [row] of the text viewport; a place
// beyond the viewport is ignored (one just past the last row or column is
// taken, and the next character there scrolls first).
void move_text_cursor(uint8_t column, uint8_t row);

// VDU 12: homes the text cursor and clears the text viewport to the text
// background colour ([mirror]: also a form feed to the printer).
void clear_text_viewport(bool mirror = true);

// VDU 127: the character before the cursor is rubbed out.
void delete_character();

// VDU 14 and 15: paged mode on and off.
void paged_mode_on();
void paged_mode_off();

// VDU 28: the text viewport in character cells; ignored unless it lies
// inside the screen with left < right and top < bottom.
void set_text_viewport(int8_t left, int8_t bottom, int8_t right, int8_t top);

// VDU 26 ([read_client]: W and H become the client area's size first) and
// the screen reset: text and graphics viewports the whole screen, text
// cursor home, origin (0, 0), graphics cursor and previous point at graphics
// point (0, 0).
void reset_viewports(bool read_client);

// The deferred scroll: a text cursor left below the viewport by a wrap
// moves up a line and the viewport scrolls up, paged mode included.
void deferred_scroll();

// The pause check of every line feed and wrap: while Pause, or Shift and
// Ctrl together, are held, output waits (Escape ends the wait).
void pause_check();

// The graphics cursor one line down within the graphics viewport, back to
// its top after the bottom (VDU 10 in VDU 5 mode).
void graphics_line_down();

// VDU 4 and VDU 5: text at the text cursor or at the graphics cursor (VDU 5
// acts as VDU 4 in MODE 7).
void text_at_text_cursor();
void text_at_graphics_cursor();

// VDU 23,0,[reg],[value]: register 10 is cursor_start, 11 cursor_end;
// others are ignored.
void set_cursor_register(uint8_t reg, uint8_t value);

// VDU 23,1,[n]: the cursor hidden for 0, shown otherwise.
void set_cursor_shown(uint8_t n);

// The number of times the text viewport has scrolled up, less the times it
// has scrolled down: the line editor's copy cursor follows the text with it.
int32_t text_scroll_count();

// The cursor-shape reset (MODE, *FONT, the Insert key): a two-row underline
// at the bottom of the cell, or a block in overtype mode; hidden and VDU 5
// stay as they were.
void cursor_shape_reset();

}
