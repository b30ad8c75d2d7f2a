#include "values/evaluator.h"

#include "core/errors.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "values/functions.h"
#include "values/real.h"
#include "values/strings.h"
#include "values/variables.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <pthread.h>

namespace zub {

uintptr_t g_native_stack_limit = 0;

namespace {

// Room kept below the native stack limit for the frames between two factors
// (a statement run by a function, the handlers it calls).
constexpr uintptr_t NATIVE_STACK_MARGIN = 1u << 20;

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

static_assert(LEVEL_RELATION == RELATION_LEVEL);

constexpr auto s_levels = [] {
    struct Table {
        uint8_t level[256] {};
        Operator op[256] {};
    } t;
    auto set = [&](uint8_t c, Level level, Operator op) {
        t.level[c] = level;
        t.op[c] = op;
    };
    set(token(Token::Or), LEVEL_OR, Operator::Or);
    set(token(Token::Eor), LEVEL_OR, Operator::Eor);
    set(token(Token::And), LEVEL_AND, Operator::And);
    set('<', LEVEL_RELATION, Operator::Less);
    set('=', LEVEL_RELATION, Operator::Equal);
    set('>', LEVEL_RELATION, Operator::Greater);
    set('+', LEVEL_ADD, Operator::Plus);
    set('-', LEVEL_ADD, Operator::Minus);
    set('*', LEVEL_MULTIPLY, Operator::Times);
    set('/', LEVEL_MULTIPLY, Operator::Divide);
    set(token(Token::Mod), LEVEL_MULTIPLY, Operator::Mod);
    set(token(Token::Div), LEVEL_MULTIPLY, Operator::Div);
    set('^', LEVEL_POWER, Operator::Power);
    return t;
}();

inline bool is_shift(Operator op)
{
    return uint8_t(op) >= uint8_t(Operator::ShiftLeft);
}

// Reads a relation or shift at [p]: one of < = >, then (after spaces) a
// different one of them to make <= >= <> (either order), or the same one for
// a shift, with a third for <<< and >>>. "==" is not an operator.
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
        return s_levels.op[first];
    ++p;
    if (first != '=' && second != '=')
        return Operator::NotEqual;
    return (first == '<' || second == '<') ? Operator::LessEqual : Operator::GreaterEqual;
}

// The relations of two different characters of < = >, by the two
// characters less '<'.
constexpr Operator s_relation_pairs[3][3] = {
    { Operator::Less, Operator::LessEqual, Operator::NotEqual },
    { Operator::LessEqual, Operator::Equal, Operator::GreaterEqual },
    { Operator::NotEqual, Operator::GreaterEqual, Operator::Greater },
};

// read_relation_slow, with the relations written without spaces inside
// them done here.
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
        return s_relation_pairs[row][column];
    }
    ++p;
    return s_levels.op[first];
}

inline Number truth(bool b)
{
    return make_integer(b ? BASIC_TRUE : BASIC_FALSE);
}

Number relation_result(Operator op, int order)
{
    switch (op) {
    case Operator::LessEqual:
        return truth(order <= 0);
    case Operator::NotEqual:
        return truth(order != 0);
    case Operator::GreaterEqual:
        return truth(order >= 0);
    case Operator::Less:
        return truth(order < 0);
    case Operator::Equal:
        return truth(order == 0);
    default:
        return truth(order > 0);
    }
}

Number integer_operation(Operator op, int32_t x, int32_t y)
{
    switch (op) {
    case Operator::And:
        return make_integer(x & y);
    case Operator::Or:
        return make_integer(x | y);
    case Operator::Eor:
        return make_integer(x ^ y);
    case Operator::ShiftLeft:
    case Operator::ShiftLeftToo:
        return make_integer(int32_t(uint32_t(x) << (y & 31)));
    case Operator::ShiftRight:
        return make_integer(x >> (y & 31));
    default:
        return make_integer(int32_t(uint32_t(x) >> (y & 31)));
    }
}

// The operators apart from + - * and the relations, on any Numbers.
Number other_operation(Operator op, Number a, Number b)
{
    switch (op) {
    case Operator::Divide:
        return divide(a, b);
    case Operator::Power:
        return power(a, b);
    case Operator::Div:
        return make_integer(int_divide(a, b));
    case Operator::Mod:
        return make_integer(int_modulo(a, b));
    default:
        return integer_operation(op, to_integer(a), to_integer(b));
    }
}

// The real form of the unsigned [u] (integer 0 for 0).
Number unsigned_to_real(uint32_t u)
{
    if (u == 0)
        return make_integer(0);
    int shift = __builtin_clz(u);
    return Number { (u << shift) & 0x7FFFFFFFu, uint8_t(0x9F - shift) };
}

inline bool lower_case_option()
{
    return (g_variable_block[vb::OPTIONS] & OPTION_LOWER_CASE) != 0;
}

Number read_hex(uint8_t const*& p)
{
    bool lower = lower_case_option();
    uint32_t value = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
        uint8_t c = *p;
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (lower && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        value = value << 4 | d;
    }
    if (digits == 0)
        raise(Error::BadHexOrBinary);
    return make_integer(int32_t(value));
}

Number read_binary(uint8_t const*& p)
{
    uint32_t value = 0;
    int digits = 0;
    for (; *p == '0' || *p == '1'; ++p, ++digits)
        value = value << 1 | uint32_t(*p - '0');
    if (digits == 0)
        raise(Error::BadHexOrBinary);
    return make_integer(int32_t(value));
}

// A string constant; [p] is after the opening quote. Without doubled quotes
// the value is the program text itself; otherwise the undoubled text is
// built in the accumulator.
StringRef read_string_constant(uint8_t const*& p)
{
    uint8_t const* start = p;
    uint8_t const* q = p;
    for (;; ++q) {
        if (*q == '"') {
            if (q[1] != '"') {
                p = q + 1;
                return StringRef { start, uint32_t(q - start) };
            }
            break;
        }
        if (*q == 13)
            raise(Error::MissingQuote);
    }
    uint8_t* acc = string_accumulator();
    uint32_t length = uint32_t(q - start);
    std::memmove(acc, start, length);
    for (;;) {
        uint8_t c = *q;
        if (c == 13)
            raise(Error::MissingQuote);
        if (c == '"') {
            if (q[1] != '"')
                break;
            ++q;
        }
        if (length == MAX_STRING)
            raise(Error::StringTooLong);
        acc[length++] = c;
        ++q;
    }
    p = q + 1;
    return StringRef { acc, length };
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

inline Packed packed_truth(bool b)
{
    return pack_integer(b ? BASIC_TRUE : BASIC_FALSE);
}

[[gnu::noinline]] Packed other_packed(Operator op, Packed a, Packed b)
{
    return pack_number(other_operation(op, packed_number(a), packed_number(b)));
}

// Applies [op] to the numeric [a] and [b]: one dispatch on the operator,
// then the integer handler when both are integers, else the real one.
[[gnu::always_inline]] inline Packed operate(Operator op, Packed a, Packed b)
{
    bool integers = (uint32_t(a >> 32) | uint32_t(b >> 32)) == 0;
    int32_t x = int32_t(uint32_t(a));
    int32_t y = int32_t(uint32_t(b));
    int32_t r;
    switch (op) {
    case Operator::Plus:
        if (integers && !__builtin_add_overflow(x, y, &r)) [[likely]]
            return pack_integer(r);
        if (!integers)
            return real::add(real::form(a), real::form(b));
        return add_packed_slow(a, b);
    case Operator::Minus:
        if (integers && !__builtin_sub_overflow(x, y, &r)) [[likely]]
            return pack_integer(r);
        if (!integers)
            return real::subtract(real::form(a), real::form(b));
        return subtract_packed_slow(a, b);
    case Operator::Times:
        // An integer product only while its magnitude is below 2^31.
        if (integers && !__builtin_mul_overflow(x, y, &r) && r != INT32_MIN) [[likely]]
            return pack_integer(r);
        if (!integers)
            return real::multiply(real::form(a), real::form(b));
        return multiply_packed_slow(a, b);
    case Operator::Less:
        return packed_truth(integers ? x < y : compare_packed_slow(a, b) < 0);
    case Operator::Equal:
        return packed_truth(integers ? x == y : compare_packed_slow(a, b) == 0);
    case Operator::Greater:
        return packed_truth(integers ? x > y : compare_packed_slow(a, b) > 0);
    case Operator::LessEqual:
        return packed_truth(integers ? x <= y : compare_packed_slow(a, b) <= 0);
    case Operator::GreaterEqual:
        return packed_truth(integers ? x >= y : compare_packed_slow(a, b) >= 0);
    case Operator::NotEqual:
        return packed_truth(integers ? x != y : compare_packed_slow(a, b) != 0);
    case Operator::Divide:
        return divide_packed(a, b);
    case Operator::Div:
        if (integers && (y > 0 || (y < 0 && x != INT32_MIN))) [[likely]]
            return pack_integer(x / y);
        break;
    case Operator::Mod:
        if (integers && (y > 0 || (y < 0 && x != INT32_MIN))) [[likely]]
            return pack_integer(x % y);
        break;
    case Operator::And:
        if (integers) [[likely]]
            return pack_integer(x & y);
        break;
    case Operator::Or:
        if (integers) [[likely]]
            return pack_integer(x | y);
        break;
    default:
        break;
    }
    return other_packed(op, a, b);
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

// Every other operator on Numbers, one function per operator, so that the
// operator's own case is all it runs.
template<Operator op>
[[gnu::noinline]] Packed operate_as(Packed a, Packed b)
{
    return operate(op, a, b);
}

using NumberOperation = Packed (*)(Packed, Packed);

// The function of each operator on Numbers, by its code.
constexpr NumberOperation s_number_operations[] = {
#define ZUB_OPERATION(name, code)                                                                  \
    Operator::name == Operator::Plus ? add_numbers                                                 \
        : Operator::name == Operator::Minus ? subtract_numbers                                     \
        : Operator::name == Operator::Times ? multiply_numbers                                     \
        : operate_as<Operator::name>,
    ZUB_OPERATORS(ZUB_OPERATION)
#undef ZUB_OPERATION
};

// The table is indexed by the codes, so they must run 0, 1, 2, ... in the
// order of the list.
constexpr bool operators_in_code_order()
{
    int position = 0;
    bool in_order = true;
#define ZUB_POSITION(name, code) in_order = in_order && code == position++;
    ZUB_OPERATORS(ZUB_POSITION)
#undef ZUB_POSITION
    return in_order && position == int(std::size(s_number_operations));
}
static_assert(operators_in_code_order());

// [op] on the Numbers [a] and [b] where integer_operate could not do it:
// one indirect call from the loops, to the operator's own function.
[[gnu::always_inline]] inline Packed operate_numbers(Operator op, Packed a, Packed b)
{
    return s_number_operations[uint8_t(op)](a, b);
}

// Applies [op] to [lo]/[hi] and the Number [vlo]/[vhi], the result in
// [lo]/[hi]: integers inline, anything else by operate_numbers.
[[gnu::always_inline]] inline void apply_operation(Operator op, uint32_t& lo, uint32_t& hi, uint32_t vlo, uint32_t vhi)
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
    check_room();
    uint8_t here;
    if (uintptr_t(&here) < g_native_stack_limit) [[unlikely]]
        raise(Error::NoRoom);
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
        levels &= levels_up_to(op_level == LEVEL_RELATION ? uint32_t(LEVEL_AND) : op_level);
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
    while (*q == ' ')
        ++q;
    level = s_levels.level[*q];
    lo = vlo;
    hi = vhi;
    goto climb;

have_right:
    while (*q == ' ')
        ++q;
    level = s_levels.level[*q];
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
    apply_operation(op, lo, hi, vlo, vhi);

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
        while (*q == ' ')
            ++q;
        level = s_levels.level[*q];
        goto climb;
    }
    if (level == LEVEL_RELATION) {
        p = q;
        op = read_relation(p);
        q = p;
        // One relation or shift per level: a second one is left for the
        // caller.
        levels &= LOGICAL_LEVELS;
    } else {
        op = s_levels.op[*q];
        ++q;
        levels &= levels_up_to(level);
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
        levels &= levels_up_to(LEVEL_ADD);
        return true;
    }
    Operator op = read_relation(p);
    if (is_shift(op))
        raise(Error::SyntaxError);
    Packed right = expression(p, LEVEL_ADD);
    if (!packed_is_string(right))
        raise(Error::TypeMismatch);
    left = pack_number(relation_result(op, compare_strings(a, packed_string(right))));
    levels &= LOGICAL_LEVELS;
    return true;
}

// A decimal constant at [p]. Up to nine digits with nothing after them
// that could continue the constant are an integer read at once; anything
// else takes the full reader. The value is remembered unless an "e" in or
// after it would be read differently once the lower-case option changes.
Packed decimal_constant(uint8_t const*& p)
{
    uint8_t const* start = p;
    uint8_t const* q = p;
    uint32_t value = 0;
    Packed v;
    for (int i = 0;; ++i) {
        uint32_t d = uint32_t(*q) - '0';
        if (d > 9) {
            uint8_t c = *q;
            if (c == '.' || c == 'E' || c == 'e') {
                v = pack_number(read_decimal(p, lower_case_option()));
                q = p;
                break;
            }
            p = q;
            v = pack_integer(int32_t(value));
            break;
        }
        if (i == 9) {
            v = pack_number(read_decimal(p, lower_case_option()));
            q = p;
            break;
        }
        value = value * 10 + d;
        ++q;
    }
    if (std::memchr(start, 'e', size_t(q - start) + 1) == nullptr)
        remember_constant(start, q, v);
    return v;
}

// A hexadecimal constant, [p] after the "&"; remembered unless a lower-case
// letter in or after it would be read differently once the lower-case
// option changes.
Packed hex_constant(uint8_t const*& p)
{
    uint8_t const* start = p - 1;
    Packed v = pack_number(read_hex(p));
    for (uint8_t const* q = start + 1; q <= p; ++q) {
        if (*q >= 'a' && *q <= 'f')
            return v;
    }
    remember_constant(start, p, v);
    return v;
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

Packed operate_packed(Operator op, Packed a, Packed b)
{
    return operate_numbers(op, a, b);
}

Number apply_operator(Operator op, Number a, Number b)
{
    return packed_number(operate(op, pack_number(a), pack_number(b)));
}

int compare_strings(StringRef s, StringRef t)
{
    uint32_t common = s.length < t.length ? s.length : t.length;
    int order = common ? std::memcmp(s.text, t.text, common) : 0;
    if (order != 0)
        return order;
    return int(s.length) - int(t.length);
}

Number read_decimal(uint8_t const*& p, bool lower_case)
{
    uint8_t const* q = p;
    uint32_t mantissa = 0;
    int scale = 0; // dropped digits less fraction digits kept
    bool real = false;
    bool dropped = false;
    for (;; ++q) {
        uint32_t d = uint32_t(*q) - '0';
        if (d > 9)
            break;
        if (!dropped && mantissa <= (0xFFFFFFFFu - d) / 10)
            mantissa = mantissa * 10 + d;
        else {
            dropped = true;
            ++scale;
        }
    }
    if (*q == '.') {
        real = true;
        for (++q;; ++q) {
            uint32_t d = uint32_t(*q) - '0';
            if (d > 9)
                break;
            // A fraction digit that no longer fits counts as dropped and as
            // a fraction digit at once, which leaves the scale alone.
            if (!dropped && mantissa <= (0xFFFFFFFFu - d) / 10) {
                mantissa = mantissa * 10 + d;
                --scale;
            } else
                dropped = true;
        }
    }
    int exponent = 0;
    if (*q == 'E' || (lower_case && *q == 'e')) {
        ++q;
        bool negative = false;
        if (*q == '-') {
            negative = true;
            ++q;
        } else if (*q == '+')
            ++q;
        int digits = 0;
        for (; *q >= '0' && *q <= '9'; ++q, ++digits) {
            if (digits < 2)
                exponent = exponent * 10 + (*q - '0');
        }
        // Three or more exponent digits count as 100, which is out of range
        // either way.
        if (digits >= 3)
            exponent = 100;
        if (negative)
            exponent = -exponent;
    }
    p = q;
    if (!real && !dropped && exponent == 0 && mantissa < 0x80000000u) [[likely]]
        return make_integer(int32_t(mantissa));
    int k = exponent + scale;
    if (k > 38)
        raise(Error::NumberTooBig);
    Number value = unsigned_to_real(mantissa);
    if (k > 0)
        return multiply(value, power_of_ten(k));
    for (; k < -38; k += 38)
        value = divide(value, power_of_ten(38));
    if (k < 0)
        value = divide(value, power_of_ten(-k));
    return value;
}

namespace {

// A whole expression inside brackets (defined below with the other whole
// expressions).
Packed inner_expression(uint8_t const*& p);

}

Packed eval_factor_packed(uint8_t const*& p)
{
    check_room();
    // The address of a local stands for the stack pointer.
    uint8_t here;
    if (uintptr_t(&here) < g_native_stack_limit) [[unlikely]]
        raise(Error::NoRoom);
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
    case '"': {
        uint8_t const* start = p++;
        StringRef s = read_string_constant(p);
        Packed v = pack_string(s);
        // Only text without doubled quotes is the constant itself.
        if (s.text == start + 1)
            remember_constant(start, p, v);
        return v;
    }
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
    case '%': {
        uint8_t const* start = p++;
        Packed v = pack_number(read_binary(p));
        remember_constant(start, p, v);
        return v;
    }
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
        Operator op = level == LEVEL_RELATION ? read_relation(q) : s_levels.op[*q++];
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
        while (*q == ' ')
            ++q;
        level = s_levels.level[*q];
        if (level > op_level) [[unlikely]] {
            p = q;
            Packed v = chain_expression(p, q, vlo, vhi, level, op_level + 1);
            q = p;
            vlo = uint32_t(v);
            vhi = uint32_t(v >> 32);
            // The term may have run anything.
            room_checked = false;
            level = s_levels.level[*q];
            if (vhi >= 0x100) [[unlikely]]
                raise(Error::TypeMismatch);
            if (level > op_level) [[unlikely]] {
                apply_operation(op, lo, hi, vlo, vhi);
                break;
            }
        }
        apply_operation(op, lo, hi, vlo, vhi);
        if (level < min_level || (level == LEVEL_RELATION && op_level == LEVEL_RELATION))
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
    Operator op = level == LEVEL_RELATION ? read_relation(t) : s_levels.op[*t++];
    uint32_t low, high;
    // The left operand's room check covers this one.
    if (read_remembered_parts(t, low, high, false) && (a_high | high) < 0x100) [[likely]] {
        while (*t == ' ')
            ++t;
        uint32_t next = s_levels.level[*t];
        if (next <= level) [[likely]] {
            int32_t r;
            Packed v;
            if ((a_high | high) == 0 && integer_operate(op, int32_t(a_low), int32_t(low), r)) [[likely]]
                v = pack_integer(r);
            else
                v = operate_numbers(op, uint64_t(a_high) << 32 | a_low, uint64_t(high) << 32 | low);
            if (next == LEVEL_NONE || (next == LEVEL_RELATION && level == LEVEL_RELATION)) [[likely]] {
                p = t;
                return v;
            }
            return chain_expression(p, t, uint32_t(v), uint32_t(v >> 32), next, LEVEL_OR);
        }
    }
    return chain_expression(p, q, a_low, a_high, level, LEVEL_OR);
}

// whole_expression after its first factor was found not remembered: a
// negated remembered Number, and an array element with a remembered
// subscript (alone, as in IF F%(I%) THEN, or first in a chain) are read at
// once; anything else by a climb.
[[gnu::noinline]] Packed unremembered_expression(uint8_t const*& p)
{
    uint8_t const* q = p;
    uint32_t low, high;
    Packed v;
    if (quick_operand(q, low, high, true)) {
        v = uint64_t(high) << 32 | low;
    } else {
        while (*q == ' ')
            ++q;
        if (!remembered_array(q) || !read_remembered_element(q, v))
            return expression(p, LEVEL_OR);
        low = uint32_t(v);
        high = uint32_t(v >> 32);
    }
    while (*q == ' ')
        ++q;
    uint32_t level = s_levels.level[*q];
    if (level == LEVEL_NONE) [[likely]] {
        p = q;
        return v;
    }
    return short_expression(p, q, low, high, level);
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
    if (read_remembered_parts(q, low, high)) [[likely]] {
        while (*q == ' ')
            ++q;
        uint32_t level = s_levels.level[*q];
        if (level == LEVEL_NONE) [[likely]] {
            p = q;
            return uint64_t(high) << 32 | low;
        }
        return short_expression(p, q, low, high, level);
    }
    return unremembered_expression(p);
}


// A whole expression at [p] that starts with a bracket: the bracket is
// read by a climb of its own, then one operator and a remembered Number that
// end the expression, as in (A%*B%+C%) MOD D%, are applied at once; anything
// else after the bracket goes on in a climb that starts from its value.
Packed bracket_expression(uint8_t const*& p)
{
    check_room();
    uint8_t here;
    if (uintptr_t(&here) < g_native_stack_limit) [[unlikely]]
        raise(Error::NoRoom);
    uint8_t const* q = p + 1;
    Packed v = whole_expression(q);
    if (*q != ')') [[unlikely]]
        raise(Error::MissingBracket);
    ++q;
    while (*q == ' ')
        ++q;
    uint32_t level = s_levels.level[*q];
    if (level == LEVEL_NONE) {
        p = q;
        return v;
    }
    return short_expression(p, q, uint32_t(v), uint32_t(v >> 32), level);
}

[[gnu::noinline]] Packed inner_expression(uint8_t const*& p)
{
    return whole_expression(p);
}

}

uint32_t read_operator(uint8_t const*& p, Operator& op)
{
    uint8_t const* q = p;
    skip_spaces(q);
    uint32_t level = s_levels.level[*q];
    if (level == LEVEL_NONE)
        return level;
    op = level == LEVEL_RELATION ? read_relation(q) : s_levels.op[*q++];
    p = q;
    return level;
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
