#include "values/evaluator.h"

#include "core/errors.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "values/functions.h"
#include "values/literals.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>
#include <pthread.h>

namespace zub {

uintptr_t g_native_stack_limit = 0;

namespace {

// Room kept below the native stack limit for the frames between two factors
// (a statement run by a function, the handlers it calls).
constexpr uintptr_t NATIVE_STACK_MARGIN = 1u << 20;

// The checks every factor that may recurse makes before it reads: the
// room check, and the native stack limit.
[[gnu::always_inline]] inline void guard_factor()
{
    check_room();
    // The address of a local stands for the stack pointer.
    uint8_t here;
    if (uintptr_t(&here) < g_native_stack_limit) [[unlikely]]
        raise(Error::NoRoom);
}

// The level of the operator at [q] after any spaces, [q] moved to it.
[[gnu::always_inline]] inline uint32_t next_level(uint8_t const*& q)
{
    while (*q == ' ')
        ++q;
    return level_of(*q);
}

// Whether the operator of [level] at the end of an operation of [before]
// (a level [level] does not exceed) goes on with the expression of the
// operators of [min_level] and above: one of them, not a second relation.
[[gnu::always_inline]] inline bool goes_on(uint32_t level, uint32_t before, uint32_t min_level)
{
    return level >= min_level && !second_relation(before, level);
}

// A name that does not exist, read while the assembler's OPT value has bit 1
// clear: the name is passed over and the factor is P%.
[[gnu::cold]] Packed missing_name(uint8_t const*& p)
{
    if (g_variable_block[vb::OPTIONS] & 0x20)
        raise(Error::NoSuchVariable);
    ++p;
    while (is_name_char(*p))
        ++p;
    if (*p == '$' || *p == '%')
        ++p;
    if (*p == '(')
        ++p;
    return pack_integer(int32_t(vb_word(vb::STATIC_A + 4 * ('P' - 'A'))));
}

// A factor that is a variable or an indirection.
inline Packed variable_factor(uint8_t const*& p)
{
    Packed v = read_variable(p);
    if (uint32_t(v >> 32) < PACKED_MISSING) [[likely]]
        return v;
    if (uint32_t(v >> 32) == PACKED_MISSING)
        return missing_name(p);
    raise(Error::SyntaxError);
}

[[gnu::cold]] Packed token_factor(uint8_t const*& p)
{
    uint8_t c = *p++;
    if (c == token(Token::Report))
        return eval_report_string(p);
    if (c == token(Token::Dim))
        return eval_dim_function(p);
    if (c == token(Token::Tint))
        return eval_tint_function(p);
    raise(Error::SyntaxError);
}

// The operators after a string operand at [p], of [level]: "+" joins, a
// relation compares, anything else ends the expression (returns false) or,
// at levels 1 and 2, needs a Number.
[[gnu::noinline]] bool string_operation(uint8_t const*& p, uint8_t level, Packed& left, uint8_t& levels);

// One factor: a remembered one at once, anything else by the full reader.
[[gnu::always_inline]] inline Packed factor(uint8_t const*& p)
{
    uint8_t const* q = p;
    Packed v;
    if (read_remembered(q, v)) [[likely]] {
        p = q;
        return v;
    }
    return eval_factor_packed(p);
}

// An expression is read by precedence climbing: a climb applies the
// operators of its lowest level and above to its left operand, one after
// another; a right operand followed by an operator of a higher level than
// its own operator's is first extended by a nested climb of those levels.
// After a relation or shift a climb takes only AND, OR and EOR: a second
// relation is left for the caller.
//
// The climbs and brackets in progress are kept on a small stack of pending
// frames in one function rather than by recursion, so a whole expression
// runs without calls except for the factors that need the full reader.

// What a pending frame waits for.
enum class Wait : uint8_t {
    Operand,      // the right operand of its operation, being extended by a nested climb
    Bracket,      // a bracket that is the first operand of its climb
    BracketRight, // a bracket that is the right operand of its operation
};

// A climb set aside: its left operand, its levels, and the operation that
// waits for its right operand.
struct Pending {
    uint32_t lo;
    uint32_t hi;
    uint8_t levels;
    Operator op;
    uint8_t op_level;
    Wait wait;
};

// The factors whose tokens are constants.
inline bool constant_function(uint8_t c)
{
    return c == token(Token::True) || c == token(Token::False) || c == token(Token::Pi);
}

inline bool is_function(uint8_t c)
{
    return c >= FIRST_FUNCTION_TOKEN && c <= LAST_FUNCTION_TOKEN && !constant_function(c);
}

// A function token at [p] as a factor, with the checks every factor that
// may recurse makes.
[[gnu::noinline]] Packed function_factor(uint8_t const*& p)
{
    guard_factor();
    uint8_t c = *p++;
    return eval_function(c, p);
}

// How a climb begins: with its first operand; after it, [left] read; or
// after [left], the right operand of an operation already read.
enum class Start { Fresh, WithLeft, Resumed };

// An operation waiting for its right operand: the left operand and the
// operator, of [level].
struct Waiting {
    uint32_t lo;
    uint32_t hi;
    Operator op;
    uint32_t level;
};

// Frames one expression keeps before brackets are read by recursion: a
// bracket takes one and the nested climbs inside it at most five more (one
// per level above the lowest).
constexpr uint32_t MAX_PENDING = 32;
constexpr uint32_t FRAMES_PER_BRACKET = 6;

// Evaluates the expression of the operators of [min_level] and above at [p].
//
// Every factor begins with the room check, but a remembered factor, a
// bracket and the arithmetic move neither the free pointer nor the stack
// pointer: once a check has passed, the factors after it skip it until one
// takes the full reader, which may run anything.
//
// The text pointer is kept in a local and written back only around calls
// that take it. Whether an operand is the first of a climb or the right
// operand of an operation is told by where the code is, not by a flag.
// Values are kept as two words: 64-bit locals cost needless instructions in
// 32-bit code.
//
// With Start::WithLeft the first operand has been read already: it is
// [left], and [p] is after it. With Start::Resumed the climb from [min_level]
// has taken the operation [waiting] and read its right operand [left], with
// [p] after it. The forms are separate functions, so the common one is
// compiled as if the others did not exist.
template<Start START>
Packed climb_expression(uint8_t const*& p, uint8_t min_level, Packed left, Waiting const* waiting)
{
    Pending stack[MAX_PENDING];
    uint32_t depth = 0;
    uint8_t const* q = p;
    // The climb in progress: its left operand and levels.
    uint32_t lo = 0;
    uint32_t hi = 0;
    // Small values are kept in whole words: byte locals are stored and
    // reloaded as bytes in 32-bit code.
    uint32_t levels = levels_from(min_level);
    // The operation waiting for its right operand.
    Operator op = Operator::Plus;
    uint32_t op_level = 0;
    uint32_t room_checked = false;
    // The operand just read.
    uint32_t vlo;
    uint32_t vhi;
    uint32_t level;

// Reads a factor into [vlo] and [vhi]: remembered at once, a bracket by
// pushing a frame that waits with [wait], anything else by the full reader;
// then goes to [done].
#define ZUB_OPERAND(wait, done)                                                                  \
    if (read_remembered_parts(q, vlo, vhi, !room_checked)) [[likely]] {                          \
        room_checked = true;                                                                     \
        goto done;                                                                               \
    }                                                                                            \
    while (*q == ' ')                                                                            \
        ++q;                                                                                     \
    if (remembered_array(q)) {                                                                   \
        /* An array element: its subscripts may run anything. */                               \
        if (!room_checked)                                                                       \
            check_room();                                                                        \
        p = q;                                                                                   \
        Packed v = read_variable(p);                                                             \
        vlo = uint32_t(v);                                                                       \
        vhi = uint32_t(v >> 32);                                                                 \
        q = p;                                                                                   \
        room_checked = false;                                                                    \
        goto done;                                                                               \
    }                                                                                            \
    if (*q == '(' && depth + FRAMES_PER_BRACKET <= MAX_PENDING) {                               \
        if (!room_checked)                                                                       \
            check_room();                                                                        \
        room_checked = true;                                                                     \
        stack[depth++] = Pending { lo, hi, uint8_t(levels), op, uint8_t(op_level), wait };                         \
        ++q;                                                                                     \
        levels = ALL_LEVELS;                                                                     \
        goto first_operand;                                                                      \
    }                                                                                            \
    {                                                                                            \
        p = q;                                                                                   \
        /* A function goes to its handler at once. */                                          \
        Packed v = is_function(*p) ? function_factor(p) : eval_factor_packed(p);                 \
        vlo = uint32_t(v);                                                                       \
        vhi = uint32_t(v >> 32);                                                                 \
        q = p;                                                                                   \
    }                                                                                            \
    room_checked = false;                                                                        \
    goto done;

    if constexpr (START == Start::WithLeft) {
        vlo = uint32_t(left);
        vhi = uint32_t(left >> 32);
        goto have_first;
    }
    if constexpr (START == Start::Resumed) {
        // The climb took no operator above the waiting one's, nor a
        // relation after a relation.
        lo = waiting->lo;
        hi = waiting->hi;
        op = waiting->op;
        op_level = waiting->level;
        levels &= levels_after(op_level);
        room_checked = true;
        vlo = uint32_t(left);
        vhi = uint32_t(left >> 32);
        goto have_right;
    }

first_operand:
    ZUB_OPERAND(Wait::Bracket, have_first)

right_operand:
    ZUB_OPERAND(Wait::BracketRight, have_right)

#undef ZUB_OPERAND

have_first:
    level = next_level(q);
    lo = vlo;
    hi = vhi;
    goto climb;

have_right:
    level = next_level(q);
    if (level > op_level) [[unlikely]] {
        // The right operand goes on with operators above its own: a nested
        // climb with it as the first operand.
        stack[depth++] = Pending { lo, hi, uint8_t(levels), op, uint8_t(op_level), Wait::Operand };
        lo = vlo;
        hi = vhi;
        levels = levels_from(op_level + 1u);
        goto climb;
    }

apply:
    if (vhi >= 0x100) [[unlikely]]
        raise(Error::TypeMismatch);
    operate_parts(op, lo, hi, vlo, vhi);

climb:
    // [level] is that of the byte at [q], the next operator or not one.
    if (((levels >> level) & 1) == 0)
        goto climb_done;
    if (hi >= 0x100) [[unlikely]] {
        Packed left = uint64_t(hi) << 32 | lo;
        p = q;
        uint8_t narrow = uint8_t(levels);
        bool more = string_operation(p, uint8_t(level), left, narrow);
        levels = narrow;
        q = p;
        lo = uint32_t(left);
        hi = uint32_t(left >> 32);
        if (!more)
            goto climb_done;
        room_checked = false;
        level = next_level(q);
        goto climb;
    }
    if (level == LEVEL_RELATION) {
        p = q;
        op = read_relation(p);
        q = p;
        // A second relation or shift is left for the caller.
        levels &= levels_after(LEVEL_RELATION);
    } else {
        op = g_operator_bytes.op[*q];
        ++q;
        levels &= levels_after(level);
    }
    op_level = level;
    goto right_operand;

climb_done:
    // The climb in progress is over: its result is the left operand, and
    // goes to the frame below.
    if (depth == 0) {
        p = q;
        return uint64_t(hi) << 32 | lo;
    }
    {
        Pending const& f = stack[--depth];
        vlo = lo;
        vhi = hi;
        lo = f.lo;
        hi = f.hi;
        levels = f.levels;
        op = f.op;
        op_level = f.op_level;
        if (f.wait == Wait::Operand)
            goto apply;
        if (*q != ')') [[unlikely]]
            raise(Error::MissingBracket);
        ++q;
        if (f.wait == Wait::Bracket)
            goto have_first;
        goto have_right;
    }
}

Packed expression(uint8_t const*& p, uint8_t min_level)
{
    return climb_expression<Start::Fresh>(p, min_level, 0, nullptr);
}

bool string_operation(uint8_t const*& p, uint8_t level, Packed& left, uint8_t& levels)
{
    if (level >= LEVEL_MULTIPLY)
        return false;
    if (level < LEVEL_RELATION)
        raise(Error::TypeMismatch);
    if (level == LEVEL_ADD && *p != '+')
        return false;
    // The right operand may overwrite the accumulator or the variable the
    // left one lives in, so the left is held here meanwhile.
    uint8_t held[MAX_STRING];
    StringRef a = packed_string(left);
    std::memcpy(held, a.text, a.length);
    a.text = held;
    if (level == LEVEL_ADD) {
        ++p;
        Packed right = expression(p, LEVEL_MULTIPLY);
        if (!packed_is_string(right))
            raise(Error::TypeMismatch);
        left = pack_string(concatenate(a, packed_string(right)));
        levels &= levels_after(LEVEL_ADD);
        return true;
    }
    Operator op = read_relation(p);
    if (is_shift(op))
        raise(Error::SyntaxError);
    Packed right = expression(p, LEVEL_ADD);
    if (!packed_is_string(right))
        raise(Error::TypeMismatch);
    left = pack_integer(relation_holds(op, compare_strings(a, packed_string(right))) ? BASIC_TRUE : BASIC_FALSE);
    levels &= levels_after(LEVEL_RELATION);
    return true;
}

// Unary minus, [p] after the "-" at [start]: the negated factor; a negated
// constant is remembered as one constant.
Packed negative_factor(uint8_t const* start, uint8_t const*& p)
{
    uint8_t const* q = p;
    skip_spaces(q);
    Packed v = factor(p);
    if (packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    if (packed_is_integer(v) && uint32_t(v) != 0x80000000u) [[likely]]
        v = pack_integer(-int32_t(uint32_t(v)));
    else
        v = pack_number(negate(packed_number(v)));
    TextSlot const& inner = text_slot(q);
    if (inner.key == q && inner.kind == 0 && q + inner.length == p)
        remember_constant(start, p, v);
    return v;
}

}

void init_native_stack_limit()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && size > 2 * NATIVE_STACK_MARGIN)
        g_native_stack_limit = uintptr_t(low) + NATIVE_STACK_MARGIN;
    pthread_attr_destroy(&attr);
}

int compare_strings(StringRef s, StringRef t)
{
    uint32_t common = s.length < t.length ? s.length : t.length;
    int order = common ? std::memcmp(s.text, t.text, common) : 0;
    if (order != 0)
        return order;
    return int(s.length) - int(t.length);
}

namespace {

// A whole expression inside brackets (defined below with the other whole
// expressions).
Packed inner_expression(uint8_t const*& p);

}

Packed eval_factor_packed(uint8_t const*& p)
{
    guard_factor();
    skip_spaces(p);
    uint8_t c = *p;
    // The static integers are the commonest factor of all.
    if (c >= '@' && c <= 'Z' && p[1] == '%' && p[2] != '(' && p[2] != '?' && p[2] != '!') [[likely]] {
        remember_static(p);
        p += 2;
        return pack_integer(int32_t(vb_word(uint32_t(c - '@') * 4)));
    }
    switch (c) {
    case '0' ... '9':
    case '.':
        return decimal_constant(p);
    case '"':
        return string_constant(p);
    case '-': {
        uint8_t const* start = p++;
        return negative_factor(start, p);
    }
    case '+': {
        ++p;
        Packed v = factor(p);
        if (packed_is_string(v)) [[unlikely]]
            raise(Error::TypeMismatch);
        return v;
    }
    case '(': {
        ++p;
        // A remembered factor alone in brackets, as in SQR(X).
        uint8_t const* q = p;
        Packed v;
        if (read_remembered(q, v, false)) {
            while (*q == ' ')
                ++q;
            if (*q == ')') [[likely]] {
                p = q + 1;
                return v;
            }
        }
        v = inner_expression(p);
        if (*p != ')') [[unlikely]]
            raise(Error::MissingBracket);
        ++p;
        return v;
    }
    case '&':
        ++p;
        return hex_constant(p);
    case '%':
        return binary_constant(p);
    case FIRST_FUNCTION_TOKEN ... LAST_FUNCTION_TOKEN: {
        uint8_t const* start = p++;
        Packed v = eval_function(c, p);
        if (constant_function(c))
            remember_constant(start, p, v);
        return v;
    }
    default:
        if (c >= 0x80 || c == token(Token::Tint)) [[unlikely]]
            return token_factor(p);
        return variable_factor(p);
    }
}

namespace {

// Reads an operand that is a remembered Number, or "-" and a remembered
// Number; false, nothing read, for anything else.
[[gnu::always_inline]] inline bool quick_operand(uint8_t const*& q, uint32_t& lo, uint32_t& hi, bool room)
{
    uint8_t const* t = q;
    if (read_remembered_parts(t, lo, hi, room)) [[likely]] {
        if (hi >= 0x100) [[unlikely]]
            return false;
        q = t;
        return true;
    }
    while (*t == ' ')
        ++t;
    if (*t != '-')
        return false;
    ++t;
    if (!read_remembered_parts(t, lo, hi, room) || hi >= 0x100)
        return false;
    if (hi == 0 && lo != 0x80000000u) [[likely]] {
        lo = 0u - lo;
    } else {
        Packed v = pack_number(negate(packed_number(uint64_t(hi) << 32 | lo)));
        lo = uint32_t(v);
        hi = uint32_t(v >> 32);
    }
    q = t;
    return true;
}

// The rest of an expression handed to a climb of the operators of
// [min_level] and above: the operation [lo]/[hi] [op] of [level] waits for
// its right operand [right], and [p] is after that.
[[gnu::noinline]] Packed resume_expression(uint8_t const*& p, uint32_t lo, uint32_t hi, Operator op, uint32_t level,
                                           Packed right, uint32_t min_level)
{
    Waiting w { lo, hi, op, level };
    return climb_expression<Start::Resumed>(p, uint8_t(min_level), right, &w);
}

// The expression of the operators of [min_level] and above at [p], after
// its first operand [lo]/[hi], with [q] at an operator of [level] (not
// LEVEL_NONE, at least [min_level]). Each operation is applied as soon as
// the operator after its right operand is seen, without the climb's
// frames: when that operator is of a higher level than the operation's,
// the right operand first takes the operators above the operation's level
// in a chain of its own (ZI*ZI in ZR*ZR-ZI*ZI+CR). At a string the climb
// goes on from there. After a relation, another one ends the expression,
// as in the climb: a chain of its own that stops at one leaves an operator
// above the operation's level, which ends every chain it is part of.
[[gnu::noinline]] Packed chain_expression(uint8_t const*& p, uint8_t const* q, uint32_t lo, uint32_t hi, uint32_t level,
                                          uint32_t min_level)
{
    if (hi >= 0x100) [[unlikely]] {
        p = q;
        return climb_expression<Start::WithLeft>(p, uint8_t(min_level), uint64_t(hi) << 32 | lo, nullptr);
    }
    // The first operand's room check covers the remembered operands after
    // it until another operand takes the full reader.
    bool room_checked = true;
    for (;;) {
        Operator op = read_operator_at(q, level);
        uint32_t op_level = level;
        uint32_t vlo, vhi;
        if (quick_operand(q, vlo, vhi, !room_checked)) [[likely]] {
            room_checked = true;
        } else {
            p = q;
            while (*p == ' ')
                ++p;
            Packed v = is_function(*p) ? function_factor(p) : eval_factor_packed(p);
            q = p;
            vlo = uint32_t(v);
            vhi = uint32_t(v >> 32);
            room_checked = false;
            if (vhi >= 0x100) [[unlikely]]
                return resume_expression(p, lo, hi, op, op_level, v, min_level);
        }
        level = next_level(q);
        if (level > op_level) [[unlikely]] {
            p = q;
            Packed v = chain_expression(p, q, vlo, vhi, level, op_level + 1);
            q = p;
            vlo = uint32_t(v);
            vhi = uint32_t(v >> 32);
            // The term may have run anything.
            room_checked = false;
            level = level_of(*q);
            if (vhi >= 0x100) [[unlikely]]
                raise(Error::TypeMismatch);
            if (level > op_level) [[unlikely]] {
                operate_parts(op, lo, hi, vlo, vhi);
                break;
            }
        }
        operate_parts(op, lo, hi, vlo, vhi);
        if (!goes_on(level, op_level, min_level))
            break;
    }
    p = q;
    return uint64_t(hi) << 32 | lo;
}

// The expression at [p] after its first operand [a_low]/[a_high], with [q]
// at an operator of [level]: when the right operand is a remembered Number
// and no higher operator follows it, the first operation is done here, and
// the expression ends (K%+P%, N%<2, N% MOD 3) or goes on from its result in
// chain_expression; anything else goes to chain_expression from the
// operator.
[[gnu::always_inline]] inline Packed short_expression(uint8_t const*& p, uint8_t const* q, uint32_t a_low, uint32_t a_high,
                                                     uint32_t level)
{
    uint8_t const* t = q;
    Operator op = read_operator_at(t, level);
    uint32_t low, high;
    // The left operand's room check covers this one.
    if (read_remembered_parts(t, low, high, false) && (a_high | high) < 0x100) [[likely]] {
        uint32_t next = next_level(t);
        if (next <= level) [[likely]] {
            uint32_t lo = a_low;
            uint32_t hi = a_high;
            operate_parts(op, lo, hi, low, high);
            if (!goes_on(next, level, LEVEL_OR)) [[likely]] {
                p = t;
                return uint64_t(hi) << 32 | lo;
            }
            return chain_expression(p, t, lo, hi, next, LEVEL_OR);
        }
    }
    return chain_expression(p, q, a_low, a_high, level, LEVEL_OR);
}

// The expression at [p] whose first operand [low]/[high] ends at [q]: the
// operand alone when no operator follows it, else short_expression from the
// operator.
[[gnu::always_inline]] inline Packed after_first_operand(uint8_t const*& p, uint8_t const* q, uint32_t low, uint32_t high)
{
    uint32_t level = next_level(q);
    if (level == LEVEL_NONE) [[likely]] {
        p = q;
        return uint64_t(high) << 32 | low;
    }
    return short_expression(p, q, low, high, level);
}

// whole_expression after its first factor was found not remembered: a
// negated remembered Number, and an array element with a remembered
// subscript (alone, as in IF F%(I%) THEN, or first in a chain) are read at
// once; anything else by a climb.
[[gnu::noinline]] Packed unremembered_expression(uint8_t const*& p)
{
    uint8_t const* q = p;
    uint32_t low, high;
    if (!quick_operand(q, low, high, true)) {
        while (*q == ' ')
            ++q;
        Packed v;
        if (!remembered_array(q) || !read_remembered_element(q, v))
            return expression(p, LEVEL_OR);
        low = uint32_t(v);
        high = uint32_t(v >> 32);
    }
    return after_first_operand(p, q, low, high);
}

[[gnu::noinline]] Packed bracket_expression(uint8_t const*& p);

// A whole expression at [p]. The commonest, a remembered factor with no
// operator after it, is read without setting up a climb.
[[gnu::always_inline]] inline Packed whole_expression(uint8_t const*& p)
{
    // A bracket first is never remembered.
    if (*p == '(')
        return bracket_expression(p);
    uint8_t const* q = p;
    uint32_t low, high;
    if (read_remembered_parts(q, low, high)) [[likely]]
        return after_first_operand(p, q, low, high);
    return unremembered_expression(p);
}

// A whole expression at [p] that starts with a bracket: the bracket is
// read by a climb of its own, then one operator and a remembered Number that
// end the expression, as in (A%*B%+C%) MOD D%, are applied at once; anything
// else after the bracket goes on in a climb that starts from its value.
Packed bracket_expression(uint8_t const*& p)
{
    guard_factor();
    uint8_t const* q = p + 1;
    Packed v = whole_expression(q);
    if (*q != ')') [[unlikely]]
        raise(Error::MissingBracket);
    ++q;
    return after_first_operand(p, q, uint32_t(v), uint32_t(v >> 32));
}

[[gnu::noinline]] Packed inner_expression(uint8_t const*& p)
{
    return whole_expression(p);
}

}

int32_t integer_of_slow(Packed v)
{
    if (packed_is_string(v))
        raise(Error::TypeMismatch);
    return to_integer_slow(packed_number(v));
}

Value eval_factor(uint8_t const*& p)
{
    return unpack(factor(p));
}

Number eval_factor_numeric(uint8_t const*& p)
{
    Packed v = factor(p);
    if (packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_number(v);
}

int32_t eval_factor_integer(uint8_t const*& p)
{
    return integer_of(factor(p));
}

StringRef eval_factor_string(uint8_t const*& p)
{
    Packed v = factor(p);
    if (!packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_string(v);
}

Value eval_bracket(uint8_t const*& p)
{
    Packed v = expression(p, LEVEL_OR);
    if (*p != ')') [[unlikely]]
        raise(Error::MissingBracket);
    ++p;
    return unpack(v);
}

Packed eval_expression_packed(uint8_t const*& p)
{
    return whole_expression(p);
}

Value eval_expression(uint8_t const*& p)
{
    return unpack(whole_expression(p));
}

Number eval_numeric(uint8_t const*& p)
{
    Packed v = whole_expression(p);
    if (packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_number(v);
}

int32_t eval_integer(uint8_t const*& p)
{
    return integer_of(whole_expression(p));
}

StringRef eval_string(uint8_t const*& p)
{
    Packed v = whole_expression(p);
    if (!packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_string(v);
}

}
