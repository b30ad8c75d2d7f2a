#pragma once
// The star-command interpreter behind "*" lines, OSCLI and the oscli
// os-routine: a built-in command is recognised by name, with abbreviations,
// and its handler gets the rest of the line; any other text runs as an
// external program.

#include <cstdint>
#include <string>

namespace zub {

// Interprets the command text at [command], ended by CR. Errors raised by
// the handlers pass through.
void oscli(uint8_t const* command);

// Matches the command at [text] (its first non-space character) against the
// table of built-in commands: returns the name of the entry accepted, with
// [args] at the text after the matched part, or null when none matches.
char const* match_star_command(uint8_t const* text, uint8_t const*& args);

// The channels *OUTPUT and *INPUT select (0: the screen and the keyboard).
uint8_t output_channel();
uint8_t input_channel();

// Cancels *OUTPUT and *INPUT redirection (end of run, untrapped error).
void cancel_redirection();

// The parsing rules the command handlers share. A file name at [p], after
// spaces: quoted (253 "Bad string" without the closing quote), or up to the
// next space; bar escapes translated; 204 "Bad name" at 256 bytes. [p] is
// left after the spaces that follow it.
std::string read_command_name(uint8_t const*& p);

// A hexadecimal number at [p], after spaces; no digits give 0.
uint32_t read_command_hexadecimal(uint8_t const*& p);

// Translates the bar escape at [p] (just after a bar), reading no further
// than [end]: "|!c" is c's translation plus 128, "|c" for c from 63 to 95
// is c XOR 64, any other "|c" is c. A bar with nothing after it stands for
// itself, so the translation never reads past the text.
uint8_t translate_escape(uint8_t const*& p, uint8_t const* end);

// A file or directory name of a star command's arguments: quoted (error
// 253 "Bad string" without the closing quote), or up to the next space;
// bar escapes translated (error 204 "Bad name" from 256 bytes); the spaces
// after it skipped, [p] left after them.
std::string read_name(uint8_t const*& p);

// [name] with [extension] (".ZUB", ".bmp", ".mid") added when it is not
// empty and its last component (after the last "\", "/" or ":") has no
// dot; "Bad name" when it is then too long.
std::string with_extension(std::string name, char const* extension);

}
