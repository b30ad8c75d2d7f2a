#pragma once
// The expression evaluator. It reads an expression straight from the
// tokenised text at the text pointer and leaves the pointer at the first byte
// that cannot continue the expression. Recursive descent over six binary
// levels and a factor level; pending left operands live on the machine stack,
// so an error simply unwinds them.
//
// Levels, lowest first: 1 OR EOR, 2 AND, 3 one relation or shift, 4 + -,
// 5 * / MOD DIV, 6 ^, 7 the factor. The operators and their rules are in
// values/operators.h, the constants of the text in values/literals.h.

#include "values/number.h"
#include "values/operators.h"

#include <cstdint>
#include <cstring>

namespace zub {

// A string value: [text] points at [length] (0..255) bytes. Strings built by
// an operation live in the string accumulator and are overwritten by the next
// one; a bare string variable's value points at its own storage and a string
// constant without doubled quotes at the program text.
struct StringRef {
    uint8_t const* text;
    uint32_t length;
};

// The result of an expression: a Number or a string.
struct Value {
    bool is_string;
    Number number;
    StringRef string;
};

inline Value number_value(Number n)
{
    Value v;
    v.is_string = false;
    v.number = n;
    return v;
}

inline Value integer_value(int32_t i)
{
    return number_value(make_integer(i));
}

inline Value string_value(StringRef s)
{
    Value v;
    v.is_string = true;
    v.number = Number {};
    v.string = s;
    return v;
}

// The evaluator's own form of a Value, the packed Number of
// values/number.h extended to strings so that every value travels in
// a register rather than through memory: a string is its text
// address in the low word and 256 + its length in the high word.
inline Packed pack_string(StringRef s)
{
    return uint64_t(0x100 + s.length) << 32 | uint32_t(uintptr_t(s.text));
}

inline bool packed_is_string(Packed v)
{
    return uint32_t(v >> 32) >= 0x100;
}

inline StringRef packed_string(Packed v)
{
    return StringRef { reinterpret_cast<uint8_t const*>(uintptr_t(uint32_t(v))), uint32_t(v >> 32) - 0x100 };
}

inline Value unpack(Packed v)
{
    if (packed_is_string(v))
        return string_value(packed_string(v));
    return number_value(packed_number(v));
}

inline Packed pack(Value const& v)
{
    return v.is_string ? pack_string(v.string) : pack_number(v.number);
}

// The lowest native stack address the evaluator may reach; below it a factor
// raises "No room" instead of letting recursion overflow the thread's stack.
// 0 disables the check.
extern uintptr_t g_native_stack_limit;

// Sets g_native_stack_limit from the calling thread's stack bounds, keeping a
// safety margin for the code that runs between two factors.
void init_native_stack_limit();

inline void skip_spaces(uint8_t const*& p)
{
    while (*p == ' ')
        ++p;
}

// The value [v] truncated to an integer, as eval_integer gives it; a
// string raises "Type mismatch".
int32_t integer_of_slow(Packed v);

inline int32_t integer_of(Packed v)
{
    if (packed_is_integer(v)) [[likely]]
        return int32_t(uint32_t(v));
    return integer_of_slow(v);
}

// Evaluates the expression at [p]: a Number or a string.
Value eval_expression(uint8_t const*& p);
Packed eval_expression_packed(uint8_t const*& p);

// Evaluates a numeric expression at [p]; a string raises "Type mismatch".
Number eval_numeric(uint8_t const*& p);

// Evaluates a numeric expression at [p] and truncates it to an integer.
int32_t eval_integer(uint8_t const*& p);

// Evaluates a string expression at [p]; a Number raises "Type mismatch".
StringRef eval_string(uint8_t const*& p);

// Evaluates one factor at [p] (a constant, variable, function, unary
// operator or bracket), applying the room and native stack checks.
Value eval_factor(uint8_t const*& p);
Packed eval_factor_packed(uint8_t const*& p);
Number eval_factor_numeric(uint8_t const*& p);
int32_t eval_factor_integer(uint8_t const*& p);
StringRef eval_factor_string(uint8_t const*& p);

// Evaluates an expression at [p] followed by ")" ("Missing )" otherwise), the
// text pointer being just after the "(".
Value eval_bracket(uint8_t const*& p);

// Compares the strings [s] and [t] byte by byte as unsigned values, the
// shorter being smaller when one is a prefix of the other: negative, 0 or
// positive.
int compare_strings(StringRef s, StringRef t);

}
