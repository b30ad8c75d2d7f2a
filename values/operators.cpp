#include "values/operators.h"

#include "core/errors.h"
#include "values/evaluator.h"
#include "values/real.h"

namespace zub {

namespace {

// The codes index g_number_operations, so they must run 0, 1, 2, ... in the
// order of the list; a code that a single byte spells, other than a
// relation's, is that byte's low four bits (the compound assignments read
// their operators so).
constexpr bool operators_in_code_order()
{
    uint32_t position = 0;
    bool in_order = true;
#define ZUB_POSITION(name, code, level, spelling)                                                  \
    in_order = in_order && code == position++;                                                     \
    if (spelling != 0 && level != LEVEL_RELATION)                                                  \
        in_order = in_order && (spelling & 0x0F) == code;
    ZUB_OPERATORS(ZUB_POSITION)
#undef ZUB_POSITION
    return in_order && position == OPERATOR_COUNT;
}
static_assert(operators_in_code_order());

inline Packed packed_truth(bool b)
{
    return pack_integer(b ? BASIC_TRUE : BASIC_FALSE);
}

// The sum, difference and product of Numbers that are not both integers, or
// whose integer result overflowed, each in a function of its own: small
// functions save few registers, and the evaluator's loops, whose integer
// cases are done by integer_operate, keep theirs for the integer path.
// Two reals go straight to the real arithmetic; then integers whose result
// overflowed, and last the mixed forms.
[[gnu::noinline]] Packed add_numbers(Packed a, Packed b)
{
    if (real::both_real(a, b)) [[likely]]
        return real::add_reals(a, b);
    if (uint32_t(a >> 32) == 0 && uint32_t(b >> 32) == 0)
        return add_packed_slow(a, b);
    return real::add(real::form(a), real::form(b));
}

[[gnu::noinline]] Packed subtract_numbers(Packed a, Packed b)
{
    if (real::both_real(a, b)) [[likely]]
        return real::add_reals(a, b, MANTISSA_TOP);
    if (uint32_t(a >> 32) == 0 && uint32_t(b >> 32) == 0)
        return subtract_packed_slow(a, b);
    return real::subtract(real::form(a), real::form(b));
}

[[gnu::noinline]] Packed multiply_numbers(Packed a, Packed b)
{
    if (real::both_real(a, b)) [[likely]]
        return real::multiply_reals(a, b);
    if (uint32_t(a >> 32) == 0 && uint32_t(b >> 32) == 0)
        return multiply_packed_slow(a, b);
    return real::multiply(real::form(a), real::form(b));
}

// A relation on any Numbers.
template<Operator op>
[[gnu::noinline]] Packed compare_numbers(Packed a, Packed b)
{
    return packed_truth(relation_holds(op, compare_packed_slow(a, b)));
}

// Powers, integer division and remainder on any Numbers; the logical
// operators (by the integer rule) and the shifts on the Numbers as
// integers.
Number other_operation(Operator op, Number a, Number b)
{
    switch (op) {
    case Operator::Power:
        return power(a, b);
    case Operator::Div:
        return make_integer(int_divide(a, b));
    case Operator::Mod:
        return make_integer(int_modulo(a, b));
    default:
        break;
    }
    int32_t x = to_integer(a);
    int32_t y = to_integer(b);
    int32_t r;
    if (integer_operate(op, x, y, r))
        return make_integer(r);
    switch (op) {
    case Operator::ShiftLeft:
    case Operator::ShiftLeftToo:
        return make_integer(int32_t(uint32_t(x) << (y & 31)));
    case Operator::ShiftRight:
        return make_integer(x >> (y & 31));
    default:
        return make_integer(int32_t(uint32_t(x) >> (y & 31)));
    }
}

template<Operator op>
[[gnu::noinline]] Packed other_numbers(Packed a, Packed b)
{
    return pack_number(other_operation(op, packed_number(a), packed_number(b)));
}

// The function of the rule for Numbers of [op].
template<Operator op>
constexpr NumberOperation number_rule()
{
    if constexpr (op == Operator::Plus)
        return add_numbers;
    else if constexpr (op == Operator::Minus)
        return subtract_numbers;
    else if constexpr (op == Operator::Times)
        return multiply_numbers;
    else if constexpr (op == Operator::Divide)
        return divide_packed;
    else if constexpr (is_relation(op))
        return compare_numbers<op>;
    else
        return other_numbers<op>;
}

}

constexpr NumberOperation g_number_operations[OPERATOR_COUNT] = {
#define ZUB_OPERATION(name, code, level, spelling) number_rule<Operator::name>(),
    ZUB_OPERATORS(ZUB_OPERATION)
#undef ZUB_OPERATION
};

Operator read_relation_slow(uint8_t const*& p)
{
    uint8_t first = *p++;
    skip_spaces(p);
    uint8_t second = *p;
    if (second == first) {
        if (first == '=')
            raise(Error::SyntaxError);
        ++p;
        uint8_t const* q = p;
        skip_spaces(q);
        if (*q == first) {
            p = q + 1;
            return first == '<' ? Operator::ShiftLeftToo : Operator::ShiftRightLogical;
        }
        return first == '<' ? Operator::ShiftLeft : Operator::ShiftRight;
    }
    if (second != '<' && second != '=' && second != '>')
        return g_operator_bytes.op[first];
    ++p;
    if (first != '=' && second != '=')
        return Operator::NotEqual;
    return (first == '<' || second == '<') ? Operator::LessEqual : Operator::GreaterEqual;
}

uint32_t read_operator(uint8_t const*& p, Operator& op)
{
    uint8_t const* q = p;
    skip_spaces(q);
    uint32_t level = level_of(*q);
    if (level == LEVEL_NONE)
        return level;
    op = read_operator_at(q, level);
    p = q;
    return level;
}

Packed operate_packed(Operator op, Packed a, Packed b)
{
    return operate_numbers(op, a, b);
}

Number apply_operator(Operator op, Number a, Number b)
{
    return packed_number(operate(op, pack_number(a), pack_number(b)));
}

}
