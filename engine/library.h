#pragma once
// Libraries: INSTALL loads a program file above HIMEM, behind a header line
// that holds the name it was given, and leaves it there across RUN and
// CHAIN. Installed libraries form one library area of lines from the library
// area start (0 when none) to one end marker after the last library, so the
// definition scan and error locations walk them like the program. Also the
// file-name rules that INSTALL, CHAIN and RUN "file" share.
//
// Library header line, 255 bytes: the length 0xFF, line number 0, the body
// byte 0x00 that marks a header, the name ended by CR, then CR at offset 254.

#include "values/evaluator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zub {

constexpr uint32_t LIBRARY_HEADER_SIZE = 255;

// Returns the file name that the string [text] names: leading spaces
// dropped, bar escapes translated, ".zub" added when the last component has
// no dot. Raises "Bad name" for a name too long.
std::string file_name_from_text(StringRef text);

// Reads the program file named by [text] (the rules above) as a program
// image; a source file is tokenised. A name given ".zub" is tried with ".ZUB"
// as well. Empty when the file cannot be opened ([error] empty) or a source
// cannot be tokenised ([error] says why).
std::optional<std::vector<uint8_t>> load_program_file(StringRef text, std::string& error);

// The INSTALL statement, [p] after the keyword.
void exec_install(uint8_t const*& p);

}
