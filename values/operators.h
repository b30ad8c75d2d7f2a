#pragma once
// The binary operators: one list gives each one's code, precedence level
// and spelling; the integer rule (integer_operate) and the rule for any
// Numbers (operate_numbers, a function per operator) apply them, and
// operate takes the first where it serves, else the second. Relations are
// read here too, and the rule that one relation ends the expression at a
// second (second_relation) is here once for every reader of expressions.
//
// Levels, lowest first: 1 OR EOR, 2 AND, 3 one relation or shift, 4 + -,
// 5 * / MOD DIV, 6 ^; the factor is level 7.

#include "program/tokens.h"
#include "values/number.h"

#include <climits>
#include <cstdint>

namespace zub {

// Binary levels; 0 marks a byte that is no binary operator.
enum Level : uint8_t {
    LEVEL_NONE = 0,
    LEVEL_OR = 1,
    LEVEL_AND = 2,
    LEVEL_RELATION = 3,
    LEVEL_ADD = 4,
    LEVEL_MULTIPLY = 5,
    LEVEL_POWER = 6,
};

// The level read_operator gives the relations and shifts.
constexpr uint32_t RELATION_LEVEL = LEVEL_RELATION;

// The binary operators: name, code, level, and the byte that spells the
// operator alone (0 for those of two or three characters of < = >).
// ORDER: the codes run 0, 1, 2, ... and are the low bits of the operator
// spellings (tokens AND..OR, the characters * + - / ^), shared with the
// compound assignments.
#define ZUB_OPERATORS(X)                                \
    X(And, 0, LEVEL_AND, token(Token::And))             \
    X(Div, 1, LEVEL_MULTIPLY, token(Token::Div))        \
    X(Eor, 2, LEVEL_OR, token(Token::Eor))              \
    X(Mod, 3, LEVEL_MULTIPLY, token(Token::Mod))        \
    X(Or, 4, LEVEL_OR, token(Token::Or))                \
    X(LessEqual, 5, LEVEL_RELATION, 0)                  \
    X(NotEqual, 6, LEVEL_RELATION, 0)                   \
    X(GreaterEqual, 7, LEVEL_RELATION, 0)               \
    X(Less, 8, LEVEL_RELATION, '<')                     \
    X(Equal, 9, LEVEL_RELATION, '=')                    \
    X(Times, 10, LEVEL_MULTIPLY, '*')                   \
    X(Plus, 11, LEVEL_ADD, '+')                         \
    X(Greater, 12, LEVEL_RELATION, '>')                 \
    X(Minus, 13, LEVEL_ADD, '-')                        \
    X(Power, 14, LEVEL_POWER, '^')                      \
    X(Divide, 15, LEVEL_MULTIPLY, '/')                  \
    X(ShiftLeft, 16, LEVEL_RELATION, 0)                 \
    X(ShiftLeftToo, 17, LEVEL_RELATION, 0)              \
    X(ShiftRight, 18, LEVEL_RELATION, 0)                \
    X(ShiftRightLogical, 19, LEVEL_RELATION, 0)

enum class Operator : uint8_t {
#define ZUB_ENUM(name, code, level, spelling) name = code,
    ZUB_OPERATORS(ZUB_ENUM)
#undef ZUB_ENUM
};

constexpr uint32_t OPERATOR_COUNT = 0
#define ZUB_COUNT(name, code, level, spelling) +1
    ZUB_OPERATORS(ZUB_COUNT)
#undef ZUB_COUNT
    ;

inline constexpr bool is_shift(Operator op)
{
    return uint8_t(op) >= uint8_t(Operator::ShiftLeft);
}

// Whether [op] is one of the six relations.
inline constexpr bool is_relation(Operator op)
{
    return (op >= Operator::LessEqual && op <= Operator::Equal) || op == Operator::Greater;
}

// The level and operator of each byte that spells an operator alone, from
// the list; the other bytes have LEVEL_NONE.
struct OperatorBytes {
    uint8_t level[256] {};
    Operator op[256] {};
};

inline constexpr OperatorBytes g_operator_bytes = [] {
    OperatorBytes t;
#define ZUB_BYTE(name, code, level_, spelling)                                                     \
    if (spelling != 0) {                                                                           \
        t.level[spelling] = level_;                                                                \
        t.op[spelling] = Operator::name;                                                           \
    }
    ZUB_OPERATORS(ZUB_BYTE)
#undef ZUB_BYTE
    return t;
}();

// The level of the operator the byte [c] begins, LEVEL_NONE for none.
inline uint32_t level_of(uint8_t c)
{
    return g_operator_bytes.level[c];
}

// The levels a climb takes, as a mask of bits 1 to 6: a climb from level
// [min] takes bits min..6; an operator of level L then leaves bits up to L,
// less a second relation (levels_after). Bit 0, no operator, is never set.
constexpr uint8_t ALL_LEVELS = 0x7E;

constexpr uint8_t levels_from(uint32_t min)
{
    return uint8_t(ALL_LEVELS & ~((1u << min) - 1));
}

constexpr uint8_t levels_up_to(uint32_t level)
{
    return uint8_t((2u << level) - 1);
}

// Whether an operator of [level], read after an operation of [before],
// ends the expression because both are relations or shifts: one relation
// per expression level, a second is left for the caller. Every reader of
// expressions (the climb, its fast shapes, the records of chains and
// formulas) stops by this.
constexpr bool second_relation(uint32_t before, uint32_t level)
{
    return before == LEVEL_RELATION && level == LEVEL_RELATION;
}

// The levels a climb still takes after an operator of [level]: those up to
// its own, less a second relation.
constexpr uint8_t levels_after(uint32_t level)
{
    return uint8_t(levels_up_to(level) & ~(uint32_t(second_relation(level, LEVEL_RELATION)) << LEVEL_RELATION));
}

// Reads a relation or shift at [p] written with spaces inside it or as a
// shift; read_relation does the others.
Operator read_relation_slow(uint8_t const*& p);

// The relations of two different characters of < = >, by the two
// characters less '<'.
inline constexpr Operator g_relation_pairs[3][3] = {
    { Operator::Less, Operator::LessEqual, Operator::NotEqual },
    { Operator::LessEqual, Operator::Equal, Operator::GreaterEqual },
    { Operator::NotEqual, Operator::GreaterEqual, Operator::Greater },
};

// Reads a relation or shift at [p]: one of < = >, then (after spaces) a
// different one of them to make <= >= <> (either order), or the same one for
// a shift, with a third for <<< and >>>. "==" is not an operator. The
// relations written without spaces inside them are read here at once.
inline Operator read_relation(uint8_t const*& p)
{
    uint8_t first = p[0];
    uint8_t second = p[1];
    if (second == ' ' || second == first) [[unlikely]]
        return read_relation_slow(p);
    uint32_t row = uint32_t(first - '<');
    uint32_t column = uint32_t(second - '<');
    if (column < 3) {
        p += 2;
        return g_relation_pairs[row][column];
    }
    ++p;
    return g_operator_bytes.op[first];
}

// Reads the operator at [q], which begins one of [level] (not LEVEL_NONE),
// leaving [q] after it.
inline Operator read_operator_at(uint8_t const*& q, uint32_t level)
{
    return level == LEVEL_RELATION ? read_relation(q) : g_operator_bytes.op[*q++];
}

// Reads the binary operator at [p] (after any spaces): its level, 1 for OR
// and EOR up to 6 for "^", with [op] set and [p] moved past it; 0, nothing
// read, when no operator is there.
uint32_t read_operator(uint8_t const*& p, Operator& op);

// Whether the relation [op] holds for an [order] of its operands:
// negative, zero or positive.
constexpr bool relation_holds(Operator op, int order)
{
    switch (op) {
    case Operator::LessEqual:
        return order <= 0;
    case Operator::NotEqual:
        return order != 0;
    case Operator::GreaterEqual:
        return order >= 0;
    case Operator::Less:
        return order < 0;
    case Operator::Equal:
        return order == 0;
    default:
        return order > 0;
    }
}

// The integer rule: [op] on the integers [x] and [y] when its result is an
// integer: true with the result in [r]; false where the rule for Numbers
// must take them (an overflow, a division by zero, real division, powers,
// shifts: the loops that inline this switch seldom meet a shift).
[[gnu::always_inline]] inline bool integer_operate(Operator op, int32_t x, int32_t y, int32_t& r)
{
    switch (op) {
    case Operator::Plus:
        return !__builtin_add_overflow(x, y, &r);
    case Operator::Minus:
        return !__builtin_sub_overflow(x, y, &r);
    case Operator::Times:
        // An integer product only while its magnitude is below 2^31.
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

using NumberOperation = Packed (*)(Packed, Packed);

// The rule for Numbers: the function of each operator on any two Numbers,
// by its code.
extern NumberOperation const g_number_operations[OPERATOR_COUNT];

// [op] on the Numbers [a] and [b] where integer_operate could not do it:
// one indirect call, to the operator's own function.
[[gnu::always_inline]] inline Packed operate_numbers(Operator op, Packed a, Packed b)
{
    return g_number_operations[uint8_t(op)](a, b);
}

// [op] on the numeric [a] and [b]: the integer rule when both are
// integers and it serves, else the rule for Numbers.
[[gnu::always_inline]] inline Packed operate(Operator op, Packed a, Packed b)
{
    int32_t r;
    if (((a | b) >> 32) == 0 && integer_operate(op, int32_t(uint32_t(a)), int32_t(uint32_t(b)), r)) [[likely]]
        return pack_integer(r);
    return operate_numbers(op, a, b);
}

// operate on two values kept as two words each, [lo]/[hi] and the Number
// [vlo]/[vhi], the result in [lo]/[hi]: 64-bit locals cost needless
// instructions in the evaluator's 32-bit code.
[[gnu::always_inline]] inline void operate_parts(Operator op, uint32_t& lo, uint32_t& hi, uint32_t vlo, uint32_t vhi)
{
    int32_t r;
    if ((hi | vhi) == 0 && integer_operate(op, int32_t(lo), int32_t(vlo), r)) [[likely]] {
        lo = uint32_t(r);
    } else {
        Packed n = operate_numbers(op, uint64_t(hi) << 32 | lo, uint64_t(vhi) << 32 | vlo);
        lo = uint32_t(n);
        hi = uint32_t(n >> 32);
    }
}

// [op] on the packed Numbers [a] and [b] by the rule for Numbers, as the
// evaluator applies it where the integer rule does not serve.
Packed operate_packed(Operator op, Packed a, Packed b);

// Applies the binary operator [op] to the Numbers [a] and [b] by the
// arithmetic rules (integer rule when both are integers, else real).
Number apply_operator(Operator op, Number a, Number b);

}
