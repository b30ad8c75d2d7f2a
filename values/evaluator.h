#pragma once
// The expression evaluator. It reads an expression straight from the
// tokenised text at the text pointer and leaves the pointer at the first byte
// that cannot continue the expression. Recursive descent over six binary
// levels and a factor level; pending left operands live on the machine stack,
// so an error simply unwinds them.
//
// Levels, lowest first: 1 OR EOR, 2 AND, 3 one relation or shift, 4 + -,
// 5 * / MOD DIV, 6 ^, 7 the factor.

#include "values/number.h"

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

// Binary operator codes. ORDER: the codes are the low bits of the operator
// spellings (tokens AND..OR, the characters * + - / ^), shared with the
// compound assignments.
#define ZUB_OPERATORS(X)        \
    X(And, 0)                   \
    X(Div, 1)                   \
    X(Eor, 2)                   \
    X(Mod, 3)                   \
    X(Or, 4)                    \
    X(LessEqual, 5)             \
    X(NotEqual, 6)              \
    X(GreaterEqual, 7)          \
    X(Less, 8)                  \
    X(Equal, 9)                 \
    X(Times, 10)                \
    X(Plus, 11)                 \
    X(Greater, 12)              \
    X(Minus, 13)                \
    X(Power, 14)                \
    X(Divide, 15)               \
    X(ShiftLeft, 16)            \
    X(ShiftLeftToo, 17)         \
    X(ShiftRight, 18)           \
    X(ShiftRightLogical, 19)

enum class Operator : uint8_t {
#define ZUB_ENUM(name, code) name = code,
    ZUB_OPERATORS(ZUB_ENUM)
#undef ZUB_ENUM
};

// [op] on the integers [x] and [y] when its result is an integer: true with
// the result in [r]; false where operate must take the Numbers (an
// overflow, a division by zero, real division, powers, shifts).
[[gnu::always_inline]] inline bool integer_operate(Operator op, int32_t x, int32_t y, int32_t& r)
{
    switch (op) {
    case Operator::Plus:
        return !__builtin_add_overflow(x, y, &r);
    case Operator::Minus:
        return !__builtin_sub_overflow(x, y, &r);
    case Operator::Times:
        return !__builtin_mul_overflow(x, y, &r) && r != INT32_MIN;
    case Operator::Less:
        r = x < y ? BASIC_TRUE : BASIC_FALSE;
        return true;
    case Operator::Equal:
        r = x == y ? BASIC_TRUE : BASIC_FALSE;
        return true;
    case Operator::Greater:
        r = x > y ? BASIC_TRUE : BASIC_FALSE;
        return true;
    case Operator::LessEqual:
        r = x <= y ? BASIC_TRUE : BASIC_FALSE;
        return true;
    case Operator::GreaterEqual:
        r = x >= y ? BASIC_TRUE : BASIC_FALSE;
        return true;
    case Operator::NotEqual:
        r = x != y ? BASIC_TRUE : BASIC_FALSE;
        return true;
    case Operator::Div:
        if (y > 0 || (y < 0 && x != INT32_MIN)) [[likely]] {
            r = x / y;
            return true;
        }
        return false;
    case Operator::Mod:
        if (y > 0 || (y < 0 && x != INT32_MIN)) [[likely]] {
            r = x % y;
            return true;
        }
        return false;
    case Operator::And:
        r = x & y;
        return true;
    case Operator::Or:
        r = x | y;
        return true;
    case Operator::Eor:
        r = x ^ y;
        return true;
    default:
        return false;
    }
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

// Reads the binary operator at [p] (after any spaces): its level, 1 for OR
// and EOR up to 6 for "^", with [op] set and [p] moved past it; 0, nothing
// read, when no operator is there.
uint32_t read_operator(uint8_t const*& p, Operator& op);

// The level read_operator gives the relations and shifts.
constexpr uint32_t RELATION_LEVEL = 3;

// The levels a climb takes, as a mask of bits 1 to 6: a climb from level
// [min] takes bits min..6; an operator of level L then leaves bits up to L,
// a relation bits 1 and 2 only (AND, OR and EOR: a second relation is left
// for the caller). Bit 0, no operator, is never set.
constexpr uint8_t ALL_LEVELS = 0x7E;
constexpr uint8_t LOGICAL_LEVELS = 0x06;

inline uint8_t levels_from(uint32_t min)
{
    return uint8_t(ALL_LEVELS & ~((1u << min) - 1));
}

inline uint8_t levels_up_to(uint32_t level)
{
    return uint8_t((2u << level) - 1);
}

// The levels a climb still takes after an operator of [level].
inline uint8_t levels_after(uint32_t level)
{
    return level == RELATION_LEVEL ? LOGICAL_LEVELS : levels_up_to(level);
}

// [op] on the packed Numbers [a] and [b], as the evaluator applies it.
Packed operate_packed(Operator op, Packed a, Packed b);

// Applies the binary operator [op] to the Numbers [a] and [b] by the
// arithmetic rules (integer handler when both are integers, else real).
Number apply_operator(Operator op, Number a, Number b);

// Reads a decimal constant at [p] (digits, ".", fraction, exponent), leaving
// [p] after it. Reads exponents written "e" too when [lower_case] is set.
// Returns integer 0 with [p] unmoved when no digit or "." is there.
Number read_decimal(uint8_t const*& p, bool lower_case);

// Compares the strings [s] and [t] byte by byte as unsigned values, the
// shorter being smaller when one is a prefix of the other: negative, 0 or
// positive.
int compare_strings(StringRef s, StringRef t);

}
