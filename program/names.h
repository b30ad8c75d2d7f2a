#pragma once
// The characters of names (variables, procedures, functions): digits, "@",
// A-Z, "_", "`" and a-z; all but the digits may also begin one.

#include <cstdint>

namespace zub {

namespace detail {
// 1 a name character, 2 also one that can begin a name.
struct NameClasses {
    uint8_t c[256] {};
};

constexpr NameClasses s_name_classes = [] {
    NameClasses t;
    for (int c = '0'; c <= '9'; ++c)
        t.c[c] = 1;
    for (int c = '@'; c <= 'Z'; ++c)
        t.c[c] = 2;
    for (int c = '_'; c <= 'z'; ++c)
        t.c[c] = 2;
    return t;
}();
}

constexpr bool is_name_char(uint8_t c)
{
    return detail::s_name_classes.c[c] != 0;
}

// True for a name character that can begin a name.
constexpr bool begins_name(uint8_t c)
{
    return detail::s_name_classes.c[c] == 2;
}

}
