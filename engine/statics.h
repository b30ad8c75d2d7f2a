#pragma once
// The static integers @% and A% to Z% recognised straight from program
// text, for the fast paths of the statement loop and of calls: the
// commonest variables of all need no lookup.

#include "core/memory.h"

#include <cstdint>

namespace zub {

// True when [p] names a static integer as a simple variable: "@" to "Z"
// and "%", not followed by "(" (an array of that name) or by "?" or "!"
// (an indirection based on it).
inline bool is_static_integer(uint8_t const* p)
{
    static constexpr auto s_not_static = [] {
        struct Table {
            bool c[256] {};
        } t;
        t.c[uint8_t('(')] = true;
        t.c[uint8_t('?')] = true;
        t.c[uint8_t('!')] = true;
        return t;
    }();
    return uint8_t(p[0] - '@') <= 'Z' - '@' && p[1] == '%' && !s_not_static.c[p[2]];
}

// The storage of the static integer whose name starts with [c].
inline uint8_t* static_integer_address(uint8_t c)
{
    return g_variable_block + vb::PRINT_FORMAT + 4 * (c - '@');
}

}
