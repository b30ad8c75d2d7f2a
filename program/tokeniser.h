#pragma once
// The tokeniser: turns a line of text into a line body, keywords into tokens
// and jump targets into line-number tokens. Program lines are tokenised from
// the start of a statement; EVAL tokenises its argument as an expression.

#include "core/errors.h"
#include "program/names.h"

#include <cstddef>
#include <cstdint>

namespace zub {

enum class TokeniseMode : uint8_t {
    Statement, // a program line: PTR, PAGE, TIME, LOMEM and HIMEM take their statement forms
    Expression, // EVAL's argument
};

// The bytes tokenise_into may write: a body of 251 bytes and a line-number
// token overshooting it just before the limit is noticed.
constexpr size_t TOKENISE_BUFFER = 256;

// Tokenises the text at [in], ended by CR, into [out] and returns the body's
// length (at most 251; the CR is not stored). [mode] is the position the
// text starts in; [lower_case] also accepts keywords whose first letter is
// lower case and hexadecimal digits a-f. [in] and [out] may be the same
// buffer, as EVAL tokenises in place; [out] receives at most 251 bytes and
// is untouched on failure. Raises "LINE space" when the body would pass 251
// bytes and "Number too big" for a jump target of 65536 or more.
size_t tokenise(uint8_t const* in, uint8_t* out, TokeniseMode mode, bool lower_case);

// Tokenises as tokenise() does into [buffer] of TOKENISE_BUFFER bytes, but
// without raising: returns true with [length] set, or false with [error] set
// and [length] the bytes output before the failure.
bool tokenise_into(uint8_t const* in, uint8_t* buffer, TokeniseMode mode, bool lower_case,
                   size_t& length, Error& error);

}
