#pragma once
// The character-output entry and the VDU driver.
//
// Every byte the interpreter writes to the screen goes through oswrch. The
// driver reads the bytes as a terminal protocol: 32..126 and 128..255 are
// characters, 127 is delete, 0..31 are VDU codes, several followed by a fixed
// number of parameter bytes. It draws into the shadow screen, records each
// character placed in the screen character map and keeps its state in the
// VDU variable block, which programs read through @vdu%.

#include "core/memory.h"
#include "core/surface.h"

#include <cstdint>

namespace zub {

// The 76-byte VDU variable block at variable block offset 576. Programs read
// it by indirection, so the layout is fixed. Pixel coordinates have (0,0) at
// the top left of the screen, y downwards.
struct VduVariables {
    int32_t origin_x;       // graphics origin, graphics units (VDU 29)
    int32_t origin_y;
    int32_t gfx_x;          // graphics cursor, pixels
    int32_t gfx_y;
    int32_t prev_x;         // previous graphics point, pixels
    int32_t prev_y;
    int32_t text_left;      // text viewport, pixels; right and bottom exclusive
    int32_t text_right;
    int32_t text_top;
    int32_t text_bottom;
    int32_t dot_width;      // size of one dot of an 8 x 8 definition
    int32_t dot_height;
    int32_t text_x;         // text cursor: top-left of the next character cell
    int32_t text_y;
    uint32_t screen_font;   // handle of the screen font, 0 for the default
    uint32_t gfx_region;    // handle of the graphics viewport region
    uint8_t gfx_fg_rop;
    uint8_t gfx_fg_colour;
    uint8_t gfx_bg_rop;
    uint8_t gfx_bg_colour;
    uint8_t cursor_start;   // bits 0-4 first cursor row, bit 5 hidden, bit 6 VDU 5
    uint8_t cursor_end;     // row below the last cursor row
    uint8_t text_fg_colour;
    uint8_t text_bg_colour;
    uint8_t mode;
    uint8_t colour_mask;
    uint8_t vdu_flags;
    uint8_t page_count;     // 0 paged mode off, else 128 + lines still allowed
};
static_assert(sizeof(VduVariables) == 76);

// Bits of VduVariables::vdu_flags.
namespace vdu_flag {
constexpr uint8_t OVERTYPE = 0x01;
constexpr uint8_t EGA = 0x02;
constexpr uint8_t EGA_MAPPING = 0x04;
constexpr uint8_t PRINTER = 0x08;
constexpr uint8_t GRAPHICS_TEXT = 0x10;  // VDU 5
constexpr uint8_t DISABLED = 0x20;       // VDU 21
constexpr uint8_t VARIABLE_PITCH = 0x40;
constexpr uint8_t FLASH_PHASE = 0x80;
}

// Bits of VduVariables::cursor_start besides the first row.
constexpr uint8_t CURSOR_HIDDEN = 0x20;
constexpr uint8_t CURSOR_VDU5 = 0x40;

inline VduVariables& vdu_variables()
{
    return *reinterpret_cast<VduVariables*>(g_variable_block + vb::VDU);
}

// The screen size W x H and the character cell CW x CH, in pixels. Set by
// the host at start (the client area and the default cell), later by MODE.
// The main thread reads them to place the caret.
struct ScreenGeometry {
    int32_t width = 640;
    int32_t height = 512;
    int32_t cell_width = 8;
    int32_t cell_height = 16;
};
extern ScreenGeometry g_geometry;

// The screen character map: 150 rows of 200 bytes, each the code of the
// last character placed in that cell (32 for empty). Allocated by the host.
constexpr int32_t MAP_COLUMNS = 200;
constexpr int32_t MAP_ROWS = 150;
constexpr int32_t MAP_SIZE = MAP_COLUMNS * MAP_ROWS;
extern uint8_t* g_character_map;

// The graphics viewport in pixels (right and bottom exclusive): the region
// whose handle gfx_region holds. Drawing of PLOT is clipped to it; VDU 5
// text, POINT, TINT and CLG use it. Set by VDU 24, VDU 26 and MODE.
extern Rect g_graphics_viewport;

// The user-defined character table in the workspace: 256 flags (flag n
// non-zero: character n is defined), and the 8 rows of character n at
// offset 8 x n (n = 32..255).
uint8_t* user_characters();

// The character-output entry: routes [byte] to the *OUTPUT channel or the
// VDU driver, and copies it to the *SPOOL channel (headless, what reaches the
// VDU driver is also copied through the output filter to standard output).
void oswrch(uint8_t byte);

// Sends VDU 25, [k], [x]; [y]; as oswrch would send its six bytes: when no
// channel takes the output and no VDU code waits for parameters, the plot
// is made at once (the bytes would reach nothing else: the headless filter
// passes no control code but 10).
void send_vdu_plot(int32_t k, int32_t x, int32_t y);

// Output routing: while [channel] is not 0 the bytes go to that file channel
// instead of the VDU driver (*OUTPUT); a spool [channel] gets a copy of
// every byte (*SPOOL). 0 turns each off.
void set_output_channel(uint8_t channel);
void set_spool_channel(uint8_t channel);

// Start-up initialisation of the VDU state (the cold start), run at
// interpreter entry after the variable block has been cleared; draws on the
// shadow screen.
void vdu_initialise();

// The part of MODE that resets the text state: variable pitch off, VDU 4,
// cursor shown and reshaped, viewports, origin and cursors reset to the
// whole screen, the text viewport cleared, the character map all spaces.
void vdu_screen_reset();

// Cancels a partly received VDU sequence.
void vdu_cancel_sequence();

// True when no VDU code is waiting for parameter bytes.
bool vdu_idle();

// Writes [code] as a character at the text cursor, whatever its value: the
// deferred scroll, the character map, the cell drawn opaquely, the cursor
// advanced and wrapped (VDU 27 and delete use it too).
void put_text_character(uint8_t code);

// Returns the character-map byte of the text cursor's cell (32 outside the map).
uint8_t character_at_cursor();

// Returns the character-map byte of the cell holding pixel ([x], [y]), 32
// outside the map.
uint8_t character_at(int32_t x, int32_t y);

// Copies the 8 rows of the definition of character [code] to [rows]: the
// user definition when there is one, else the built-in 8 x 8 shape for codes
// below 128, else the (zero) table entry.
void read_character_definition(uint8_t code, uint8_t rows[8]);

// The text cursor's column and row in the text viewport (POS and VPOS).
uint32_t text_column();
uint32_t text_row();

// True in MODE 7, the teletext mode.
inline bool teletext_mode()
{
    return vdu_variables().mode == 7;
}

// The printer's side of the driver, called while the printer is enabled:
// every printable byte, and the control codes mirrored to it.
void printer_character(uint8_t byte);
void printer_control(uint8_t code);

// Headless: copy the output to standard output (set by the host before the
// interpreter starts). Printable bytes are copied, LF as a newline; CR and
// every other VDU code with its parameters are dropped.
void set_headless_output(bool on);

// Flushes the headless copy of the output (before waiting for a key and at
// exit).
void flush_output();

}
