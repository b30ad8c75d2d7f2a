#pragma once
// Inspection of the screen at the end of a run: the visible part of the
// shadow screen (W x H pixels) as a PNG file, and the rows of the screen
// character map as text.

#include <string>

namespace zub {

// Writes the top-left W x H pixels of the shadow screen to [file] as a
// 24-bit PNG. False when the file cannot be written.
bool write_snapshot(std::string const& file);

// Writes the character map's rows of the screen to [file]: H div CH rows of
// W div CW characters (within the 200 x 150 map), each with its trailing
// spaces removed and ended by a newline. False when the file cannot be
// written.
bool write_text_dump(std::string const& file);

}
