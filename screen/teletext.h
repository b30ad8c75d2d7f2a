#pragma once
// MODE 7, the teletext display: 40 x 25 cells of 16 x 20 pixels whose look
// follows from the codes in the screen character map. Codes 128..159 are
// controls (colours, block graphics, flash, double height, conceal, hold)
// that change the cells after them on their row; the others show as text or
// as 2 x 3 block graphics according to that state.
//
// The renderer keeps the look of every cell it has drawn, so a changed
// character redraws exactly the cells whose look changes: the same picture
// a full render gives.

#include <cstdint>

namespace zub {

constexpr int32_t TELETEXT_COLUMNS = 40;
constexpr int32_t TELETEXT_ROWS = 25;

// A printed character is stored with 35, 95 and 96 exchanged (35 as 95, 95
// as 96, 96 as 35), so that # shows #, _ a long dash and ` a pound sign;
// teletext_printed_code reverses it.
uint8_t teletext_stored_code(uint8_t code);
uint8_t teletext_printed_code(uint8_t stored);

// Stores printed character [code] in the cell at [column], [row] of the
// character map and redraws the cells whose look changes.
void teletext_write(int32_t column, int32_t row, uint8_t code);

// Draws every cell from the character map (after MODE, clearing and
// scrolling).
void teletext_render();

// The 250 ms tick in MODE 7: toggles the flash phase and redraws the cells
// that flash.
void teletext_flash();

}
