#pragma once
// Screen modes, colours and the screen font: the 34-mode table, MODE
// (VDU 22) and the user-defined mode (VDU 23,22), COLOUR, GCOL and the
// palette (VDU 17 to 20), and the star commands *FONT, *EGA and *NOEGA.

#include "screen/font.h"

#include <cstdint>
#include <string>

namespace zub {

// One entry of the mode table: the screen, the character cell and the
// number of colours minus 1; the text size follows from them.
struct ModeInfo {
    uint16_t width;
    uint16_t height;
    uint8_t cell_width;
    uint8_t cell_height;
    uint8_t colour_mask;
};

constexpr int MODE_COUNT = 34;

// Returns the table entry of mode [n] (0..33).
ModeInfo const& mode_info(int n);

// The mode MODE [n] selects after the *EGA mapping, for n AND 127 below 34.
uint8_t mapped_mode(uint8_t n);

// The font the shadow screen draws text with: the start-up font, a mode's
// font, or the font of *FONT.
extern Font const* g_screen_font;

// VDU 22: selects mode [n] AND 127 (error 25 "Bad MODE" from 34), resizing
// the window, and resets the screen, colours and text state.
void select_mode(uint8_t n);

// VDU 23,22,w;h;cw,ch,colours,charset, [p] the eight bytes after the 22:
// a mode of the given size, cell and colours (error 25 "Bad MODE" for a size
// beyond the shadow screen or a cell with no pixels).
void select_user_mode(uint8_t const* p);

// VDU 17: text foreground ([n] below 128) or background colour.
void set_text_colour(uint8_t n);

// VDU 18: graphics foreground ([colour] below 128) or background action
// and colour.
void set_graphics_colour(uint8_t action, uint8_t colour);

// VDU 19, [p] the five bytes l, p, r, g, b: sets palette entry l AND 15.
void set_palette_entry_vdu(uint8_t const* p);

// VDU 20: the default palette of the mode's colours and the default text
// and graphics colours.
void default_colours();

// The star commands; [args] is the text after the command, ended by CR.
// (*TV accepts and ignores its arguments: the star table needs no handler.)
void font_command(uint8_t const* args);
void ega_command(uint8_t const* args);
void noega_command(uint8_t const* args);

// The statement front ends, each sending its VDU bytes through oswrch; [p]
// is just after the keyword and is left after the statement.
// MODE n: VDU 22,n, then COUNT = 0.
void exec_mode(uint8_t const*& p);
// COLOUR n, COLOUR l,p and COLOUR l,r,g,b: VDU 17 or VDU 19.
void exec_colour(uint8_t const*& p);
// GCOL c and GCOL a,c: VDU 18.
void exec_gcol(uint8_t const*& p);


// Reads the font name of *FONT and *PRINTERFONT at [p]: in quotes (error
// 253 "Bad string" without the closing one), or up to a comma or the end
// with trailing spaces dropped. Leaves [p] after it.
std::string read_font_name(uint8_t const*& p);

}
