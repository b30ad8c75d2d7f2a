#pragma once
// Number text: the formatter behind PRINT and STR$ (under the print format
// @%), hexadecimal text for PRINT ~ and STR$~, and the number reader of VAL
// and numeric INPUT, which reads constants with the evaluator's
// read_decimal. Nothing here allocates; text goes to a caller's buffer.

#include <cstddef>
#include <cstdint>

#include "values/number.h"

namespace zub {

// The longest text format_number or format_hex writes, sign included.
constexpr int MAX_NUMBER_TEXT = 255;

// The print format @% as four bytes, least significant first: field width
// (used by PRINT only), digits, format kind, STR$ flag.
namespace print_format {
constexpr uint32_t AT_START = 0x90A;
constexpr uint8_t GENERAL = 0;
constexpr uint8_t EXPONENT = 1;
constexpr uint8_t FIXED = 2;
// STR$ without the flag: general format, 9 digits.
constexpr uint32_t STR_DEFAULT = 0x900;
}

// Writes the text of [n] under the print format [format] to [out], which
// must hold MAX_NUMBER_TEXT bytes; returns the length (no terminator). The
// field width byte is ignored: the text is NOT padded, PRINT pads it to its
// field. Digit counts of 128 or more act as 127.
int format_number(Number n, uint32_t format, char* out);

// The format STR$ uses under the print format [at_percent]: @% itself when
// its byte 3 is non-zero, else general with 9 digits.
inline uint32_t str_format(uint32_t at_percent)
{
    return (at_percent >> 24) != 0 ? at_percent : print_format::STR_DEFAULT;
}

// Writes [value] in upper-case hexadecimal without leading zeros ("0" for
// zero) to [out] (at least 8 bytes); returns the length.
int format_hex(int32_t value, char* out);

// format_hex of to_integer([n]); raises "Number too big" as to_integer does.
inline int format_hex(Number n, char* out)
{
    return format_hex(to_integer(n), out);
}

// The number at the start of [text] ([length] bytes) for VAL and INPUT:
// leading spaces, one optional sign, a decimal constant (exponents written
// "e" too when [lower_case]); the rest is ignored and text without digits
// gives 0. "Number too big" beyond 10^38.
Number read_number(char const* text, size_t length, bool lower_case);

}
