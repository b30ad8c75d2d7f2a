#pragma once
// The bitmap star commands: *DISPLAY draws a bitmap file on the screen,
// *MDISPLAY a bitmap file image the program holds in memory, *SCREENSAVE
// writes part of the screen to a bitmap file. [args] is the text after the
// command name, ended by CR: a file name (or, for *MDISPLAY, a hexadecimal
// address), then the area: up to four unsigned decimal numbers x, y, w, h,
// each optionally followed by a comma; a missing number is 0. x and y are
// the graphics coordinates of the area's bottom-left corner, w and h its
// size in graphics units, 0 meaning the image's size (the screen's for
// *SCREENSAVE).

#include <cstdint>

namespace zub {

void display_command(uint8_t const* args);
void mdisplay_command(uint8_t const* args);
void screensave_command(uint8_t const* args);

}
