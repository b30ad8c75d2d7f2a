#pragma once
// The constants written in program text: decimal numbers, hexadecimal ones
// after "&", binary ones after "%", and quoted strings. The readers take
// the text at the text pointer and leave it after the constant; the
// *_constant forms are the evaluator's factors, which also remember the
// constant in the text slots when its value cannot change with the
// lower-case option.

#include "values/evaluator.h"

#include <cstdint>

namespace zub {

// Reads a decimal constant at [p] (digits, ".", fraction, exponent), leaving
// [p] after it. Reads exponents written "e" too when [lower_case] is set.
// Returns integer 0 with [p] unmoved when no digit or "." is there.
Number read_decimal(uint8_t const*& p, bool lower_case);

// Reads the hexadecimal digits at [p] (lower-case ones too under the
// lower-case option); none raises "Bad hex or binary".
Number read_hex(uint8_t const*& p);

// Reads the binary digits at [p]; none raises "Bad hex or binary".
Number read_binary(uint8_t const*& p);

// A string constant; [p] is after the opening quote. Without doubled quotes
// the value is the program text itself; otherwise the undoubled text is
// built in the accumulator.
StringRef read_string_constant(uint8_t const*& p);

// The factors: a decimal constant at [p]; a hexadecimal one, [p] after the
// "&"; a binary one, [p] at the "%"; a string, [p] at its opening quote.
Packed decimal_constant(uint8_t const*& p);
Packed hex_constant(uint8_t const*& p);
Packed binary_constant(uint8_t const*& p);
Packed string_constant(uint8_t const*& p);

}
