/*
 * Expands both error lists into one array in the order of the Error values, so that an Error is
 * itself the index of its number and text.
 */
#include "core/errors.h"

#include <cstddef>

namespace zub {

namespace {

struct ErrorDef {
    uint8_t number;
    char const* text;
};

constexpr ErrorDef s_errors[] = {
#define ZUB_DEF(name, number, text) { number, text },
    ZUB_TABLE_ERRORS(ZUB_DEF) ZUB_OWN_ERRORS(ZUB_DEF)
#undef ZUB_DEF
};

static_assert(sizeof(s_errors) / sizeof(s_errors[0]) == size_t(Error::Count));
static_assert(s_errors[53].number == 53, "the table errors come first, in order");

}

uint8_t error_number(Error error)
{
    return s_errors[size_t(error)].number;
}

char const* error_message(Error error)
{
    return s_errors[size_t(error)].text;
}

char const* table_message(uint8_t number)
{
    // Only in the table part do number and index agree; error 189, for example, is not at index
    // 189.
    return number <= 53 ? s_errors[number].text : "";
}

void raise(Error error)
{
    ErrorDef const& def = s_errors[size_t(error)];
    throw BasicError { def.number, def.text };
}

void raise(uint8_t number, char const* message)
{
    throw BasicError { number, message };
}

}
