#pragma once
// Ctrl+Tab in the window: the text of the screen, read from the screen
// character map, copied to the clipboard.

#include <string>

namespace zub {

// The screen's text as the copy takes it: every 200-byte row of the
// character map from the first to the last row holding a character other
// than a space, each without its trailing spaces and ended by CR LF; a 0
// byte in the map ends the text there. Empty for a blank map. The bytes
// are the map's own codes.
std::string screen_text();

// Puts screen_text() on the clipboard (main thread), the codes taken as
// the ANSI character set. When it cannot, a message box says so and the
// program is not told.
void copy_screen_text();

}
