#pragma once
// Quoted strings in program text and in the replies and DATA read like it:
// a string runs from its opening quote to the next quote that is not
// doubled, a doubled quote standing for one quote; the line's end (CR)
// before the closing quote is "Missing \"". Every reader that takes the
// characters of such a string goes through scan_quoted.

#include "core/errors.h"

#include <cstdint>

namespace zub {

// The first quote of the quoted string at [p], its opening quote just
// passed; a string that meets the line's end before one raises
// "Missing \"". The string ends there unless that quote is doubled.
inline uint8_t const* first_quote(uint8_t const* p)
{
    for (;; ++p) {
        if (*p == '"')
            return p;
        if (*p == 13)
            raise(Error::MissingQuote);
    }
}

// Reads the quoted string at [p], its opening quote just passed, up to and
// past its closing quote: [take] gets each character, a doubled quote
// standing for one. A string that meets the line's end raises
// "Missing \"".
template<typename Take>
inline void scan_quoted(uint8_t const*& p, Take take)
{
    for (;;) {
        uint8_t c = *p;
        if (c == 13)
            raise(Error::MissingQuote);
        ++p;
        if (c == '"') {
            if (*p != '"')
                return;
            ++p;
        }
        take(c);
    }
}

}
