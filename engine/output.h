#pragma once
// The counted output: the one character-output path of PRINT, INPUT prompts,
// TRACE and error reports. Each byte goes to oswrch; COUNT (the characters
// printed since the last CR) is kept in the variable block, and WIDTH, when
// not 0, breaks the line after that many characters.

#include <cstdint>

namespace zub {

// Sends [byte] to oswrch, then: 13 sets COUNT to 0, a byte below 13 leaves it
// alone, a byte above 13 adds one and, when WIDTH is set and the low byte of
// COUNT has reached it, a newline follows.
void output_byte(uint8_t byte);

// Counted output of CR then LF.
void output_newline();

// Counted output of the [length] bytes at [text].
void output_bytes(uint8_t const* text, uint32_t length);

// Counted output of the 0-terminated [text], byte for byte.
void output_text(char const* text);

// Counted output of [count] spaces.
void output_spaces(uint32_t count);

// Counted output of the 0-terminated [message] through the lister, so bytes
// of 0x80 and above print as keywords.
void output_listed(char const* message);

// Counted output of line [number] in decimal without leading zeros; nothing
// at all for 0.
void output_line_number(uint16_t number);

// Returns COUNT.
uint32_t output_count();

// Sets COUNT to [count] (0 after CLS and after a line read by INPUT).
void set_output_count(uint32_t count);

}
