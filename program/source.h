#pragma once
// Plain-text programs: a source text becomes a program image, one program
// line per text line, and an image is listed back as text that tokenises to
// the same image.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub {

// The outcome of tokenising a source text: the image (lines and end marker)
// when [ok], else the text line (from 1) and the message of the error.
struct SourceResult {
    bool ok = false;
    std::vector<uint8_t> image;
    int line = 0;
    std::string message;
};

// Tokenises the source [text]. Each text line (ended by LF, CR LF or CR; a
// last line without one counts) is an optional line number, decimal digits
// after optional spaces, and a body whose leading spaces are dropped and
// which is tokenised from the start of a statement, with the lower-case
// option when [lower_case]. A number of 65536 or more is "Number too big";
// a line numbered 0 counts as unnumbered, and a blank line (nothing but
// spaces, or a bare 0) as an empty unnumbered line.
//
// When the lines that are not blank all have numbers, they are taken as
// typed into an editor: sorted by number, a later line replacing an earlier
// one with its number and a bare number deleting an earlier line with it
// (repeating none, it is an empty line); blank lines are dropped. Otherwise
// the lines stay in order, blank ones included, and a numbered line not above
// every earlier number is an error ("line 20 is out of order (after 30)").
SourceResult tokenise_source(std::string_view text, bool lower_case);

// The text of the line at [line]: "NUMBER BODY", or the body alone for an
// unnumbered line. Tokens are spelt out and line-number tokens written in
// decimal, so tokenise_source with the same [lower_case] gives the line back;
// a byte whose spelling would not is written as itself, and a line no text
// can give back (a body with leading spaces, a library header) is listed as
// well as it can be.
std::string list_line(uint8_t const* line, bool lower_case = false);

// The text of the valid image at [image]: list_line of each line, each
// ended by LF.
std::string list_program(uint8_t const* image, bool lower_case = false);

// As list_program, reading nothing at or after [end]: a line that does not
// fit before it ends the listing as the end marker does.
std::string list_program(uint8_t const* image, uint8_t const* end, bool lower_case);


// Reads the whole file [name]; empty when it cannot be read.
std::optional<std::vector<uint8_t>> read_whole_file(std::string const& name);

// True when [name] ends in ".bas", in any case: a plain-text source.
bool is_source_name(std::string const& name);

// Reads the program file [name] as a program image: a source file is
// tokenised. On failure returns empty and sets [error] to a message, or
// leaves it empty when the file cannot be opened.
std::optional<std::vector<uint8_t>> read_program_file(std::string const& name, bool lower_case, std::string& error);

}
