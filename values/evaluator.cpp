#include "values/evaluator.h"

#include "engine/errors.h"
#include "engine/memory.h"
#include "program/tokens.h"
#include "values/functions.h"
#include "values/strings.h"
#include "values/variables.h"

#include <climits>
#include <cstring>
#include <pthread.h>

namespace zub {

uintptr_t g_native_stack_limit = 0;

namespace {

constexpr uint8_t token(Token t)
{
    return uint8_t(t);
}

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
Operator read_relation(uint8_t const*& p)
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

Number real_operation(Operator op, Number a, Number b)
{
    switch (op) {
    case Operator::Plus:
        return add(a, b);
    case Operator::Minus:
        return subtract(a, b);
    case Operator::Times:
        return multiply(a, b);
    case Operator::Divide:
        return divide(a, b);
    case Operator::Power:
        return power(a, b);
    case Operator::Div:
        return make_integer(int_divide(a, b));
    case Operator::Mod:
        return make_integer(int_modulo(a, b));
    case Operator::LessEqual:
    case Operator::NotEqual:
    case Operator::GreaterEqual:
    case Operator::Less:
    case Operator::Equal:
    case Operator::Greater:
        return relation_result(op, compare(a, b));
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
    while (is_name_character(*p))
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
        return pack(eval_report_string(p));
    if (c == token(Token::Dim))
        return pack(eval_dim_function(p));
    if (c == token(Token::Tint))
        return pack(eval_tint_function(p));
    raise(Error::SyntaxError);
}

inline Packed packed_truth(bool b)
{
    return pack_integer(b ? BASIC_TRUE : BASIC_FALSE);
}

// The integer handlers, in line for the common operators; anything else,
// and any real operand, goes out of line.
inline Packed operate(Operator op, Packed a, Packed b)
{
    if ((uint32_t(a >> 32) | uint32_t(b >> 32)) == 0) [[likely]] {
        int32_t x = int32_t(uint32_t(a));
        int32_t y = int32_t(uint32_t(b));
        int32_t r;
        switch (op) {
        case Operator::Plus:
            if (!__builtin_add_overflow(x, y, &r)) [[likely]]
                return pack_integer(r);
            break;
        case Operator::Minus:
            if (!__builtin_sub_overflow(x, y, &r)) [[likely]]
                return pack_integer(r);
            break;
        case Operator::Times: {
            // An integer product only while its magnitude is below 2^31.
            int64_t product = int64_t(x) * y;
            if (product > INT32_MIN && product <= INT32_MAX) [[likely]]
                return pack_integer(int32_t(product));
            break;
        }
        case Operator::Less:
            return packed_truth(x < y);
        case Operator::Equal:
            return packed_truth(x == y);
        case Operator::Greater:
            return packed_truth(x > y);
        case Operator::LessEqual:
            return packed_truth(x <= y);
        case Operator::GreaterEqual:
            return packed_truth(x >= y);
        case Operator::NotEqual:
            return packed_truth(x != y);
        case Operator::Div:
            if (y > 0 || (y < 0 && x != INT32_MIN)) [[likely]]
                return pack_integer(x / y);
            break;
        case Operator::Mod:
            if (y > 0 || (y < 0 && x != INT32_MIN)) [[likely]]
                return pack_integer(x % y);
            break;
        case Operator::And:
            return pack_integer(x & y);
        case Operator::Or:
            return pack_integer(x | y);
        default:
            break;
        }
    }
    return pack_number(real_operation(op, packed_number(a), packed_number(b)));
}

// The operators after a string operand at [p], of [level]: "+" joins, a
// relation compares, anything else ends the expression (returns false) or,
// at levels 1 and 2, needs a Number.
[[gnu::noinline]] bool string_operation(uint8_t const*& p, uint8_t level, Packed& left, uint8_t& ceiling);

Packed climb(uint8_t const*& p, Packed first, uint8_t min_level);

// The right operand of an operator of [level]: a factor, extended by any
// operators of higher levels after it. Most right operands are a single
// factor, which this finds without another round of climb().
inline Packed operand(uint8_t const*& p, uint8_t level)
{
    Packed right = eval_factor_packed(p);
    skip_spaces(p);
    if (s_levels.level[*p] > level) [[unlikely]]
        return climb(p, right, uint8_t(level + 1));
    return right;
}

// Applies the operators of [min_level] and above at [p] to the operand
// [first] already read.
Packed climb(uint8_t const*& p, Packed first, uint8_t min_level)
{
    // The left operand is kept as two words: as one 64-bit value the
    // compiler spills it with 32-bit stores and reloads it with one 64-bit
    // load, which the processor cannot forward.
    uint32_t lo = uint32_t(first);
    uint32_t hi = uint32_t(first >> 32);
    uint8_t ceiling = LEVEL_POWER;
    for (;;) {
        skip_spaces(p);
        uint8_t c = *p;
        uint8_t level = s_levels.level[c];
        if (level < min_level || level > ceiling)
            return uint64_t(hi) << 32 | lo;
        if (hi >= 0x100) [[unlikely]] {
            Packed left = uint64_t(hi) << 32 | lo;
            if (!string_operation(p, level, left, ceiling))
                return left;
            lo = uint32_t(left);
            hi = uint32_t(left >> 32);
            continue;
        }
        Operator op;
        if (level == LEVEL_RELATION) {
            op = read_relation(p);
            // One relation or shift per level: a second one is left for the
            // caller.
            ceiling = LEVEL_AND;
        } else {
            op = s_levels.op[c];
            ++p;
            ceiling = level;
        }
        Packed right = operand(p, level);
        if (packed_is_string(right)) [[unlikely]]
            raise(Error::TypeMismatch);
        Packed result = operate(op, uint64_t(hi) << 32 | lo, right);
        lo = uint32_t(result);
        hi = uint32_t(result >> 32);
    }
}

inline Packed eval_binary(uint8_t const*& p, uint8_t min_level)
{
    return climb(p, eval_factor_packed(p), min_level);
}

bool string_operation(uint8_t const*& p, uint8_t level, Packed& left, uint8_t& ceiling)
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
        Packed right = eval_binary(p, LEVEL_MULTIPLY);
        if (!packed_is_string(right))
            raise(Error::TypeMismatch);
        left = pack_string(concatenate(a, packed_string(right)));
        ceiling = LEVEL_ADD;
        return true;
    }
    Operator op = read_relation(p);
    if (is_shift(op))
        raise(Error::SyntaxError);
    Packed right = eval_binary(p, LEVEL_ADD);
    if (!packed_is_string(right))
        raise(Error::TypeMismatch);
    left = pack_number(relation_result(op, compare_strings(a, packed_string(right))));
    ceiling = LEVEL_AND;
    return true;
}

// A decimal constant of up to nine digits with nothing after it that could
// continue it is an integer read at once; anything else takes the full
// reader.
inline Packed decimal_constant(uint8_t const*& p)
{
    uint8_t const* q = p;
    uint32_t value = 0;
    for (int i = 0; i < 9; ++i) {
        uint32_t d = uint32_t(*q) - '0';
        if (d > 9) {
            uint8_t c = *q;
            if (c == '.' || c == 'E' || c == 'e')
                break;
            p = q;
            return pack_integer(int32_t(value));
        }
        value = value * 10 + d;
        ++q;
    }
    return pack_number(read_decimal(p, lower_case_option()));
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

Number apply_operator(Operator op, Number a, Number b)
{
    if (a.is_integer() && b.is_integer()) [[likely]] {
        int32_t x = a.integer();
        int32_t y = b.integer();
        int32_t r;
        switch (op) {
        case Operator::Plus:
            if (!__builtin_add_overflow(x, y, &r)) [[likely]]
                return make_integer(r);
            return add(a, b);
        case Operator::Minus:
            if (!__builtin_sub_overflow(x, y, &r)) [[likely]]
                return make_integer(r);
            return subtract(a, b);
        case Operator::Times: {
            // An integer product only while its magnitude is below 2^31.
            int64_t product = int64_t(x) * y;
            if (product > INT32_MIN && product <= INT32_MAX) [[likely]]
                return make_integer(int32_t(product));
            return multiply(a, b);
        }
        case Operator::Div:
            if (y > 0 || (y < 0 && x != INT32_MIN)) [[likely]]
                return make_integer(x / y);
            return make_integer(int_divide(a, b));
        case Operator::Mod:
            if (y > 0 || (y < 0 && x != INT32_MIN)) [[likely]]
                return make_integer(x % y);
            return make_integer(int_modulo(a, b));
        case Operator::LessEqual:
            return truth(x <= y);
        case Operator::NotEqual:
            return truth(x != y);
        case Operator::GreaterEqual:
            return truth(x >= y);
        case Operator::Less:
            return truth(x < y);
        case Operator::Equal:
            return truth(x == y);
        case Operator::Greater:
            return truth(x > y);
        case Operator::Divide:
            return divide(a, b);
        case Operator::Power:
            return power(a, b);
        default:
            return integer_operation(op, x, y);
        }
    }
    return real_operation(op, a, b);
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

Packed eval_factor_packed(uint8_t const*& p)
{
    check_room();
    if (uintptr_t(__builtin_frame_address(0)) < g_native_stack_limit) [[unlikely]]
        raise(Error::NoRoom);
    skip_spaces(p);
    uint8_t c = *p;
    // The static integers are the commonest factor of all.
    if (c >= '@' && c <= 'Z' && p[1] == '%' && p[2] != '(' && p[2] != '?' && p[2] != '!') [[likely]] {
        p += 2;
        return pack_integer(int32_t(vb_word(uint32_t(c - '@') * 4)));
    }
    switch (c) {
    case '0' ... '9':
    case '.':
        return decimal_constant(p);
    case '"':
        ++p;
        return pack_string(read_string_constant(p));
    case '-': {
        ++p;
        Packed v = eval_factor_packed(p);
        if (packed_is_string(v)) [[unlikely]]
            raise(Error::TypeMismatch);
        if (packed_is_integer(v) && uint32_t(v) != 0x80000000u) [[likely]]
            return pack_integer(-int32_t(uint32_t(v)));
        return pack_number(negate(packed_number(v)));
    }
    case '+': {
        ++p;
        Packed v = eval_factor_packed(p);
        if (packed_is_string(v)) [[unlikely]]
            raise(Error::TypeMismatch);
        return v;
    }
    case '(': {
        ++p;
        Packed v = eval_binary(p, LEVEL_OR);
        if (*p != ')') [[unlikely]]
            raise(Error::MissingBracket);
        ++p;
        return v;
    }
    case '&':
        ++p;
        return pack_number(read_hex(p));
    case '%':
        ++p;
        return pack_number(read_binary(p));
    case FIRST_FUNCTION_TOKEN ... LAST_FUNCTION_TOKEN:
        ++p;
        return pack(eval_function(c, p));
    default:
        if (c >= 0x80 || c == token(Token::Tint)) [[unlikely]]
            return token_factor(p);
        return variable_factor(p);
    }
}

Value eval_factor(uint8_t const*& p)
{
    return unpack(eval_factor_packed(p));
}

Number eval_factor_numeric(uint8_t const*& p)
{
    Packed v = eval_factor_packed(p);
    if (packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_number(v);
}

int32_t eval_factor_integer(uint8_t const*& p)
{
    Packed v = eval_factor_packed(p);
    if (packed_is_integer(v)) [[likely]]
        return int32_t(uint32_t(v));
    if (packed_is_string(v))
        raise(Error::TypeMismatch);
    return to_integer_slow(packed_number(v));
}

StringRef eval_factor_string(uint8_t const*& p)
{
    Packed v = eval_factor_packed(p);
    if (!packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_string(v);
}

Value eval_bracket(uint8_t const*& p)
{
    Packed v = eval_binary(p, LEVEL_OR);
    if (*p != ')') [[unlikely]]
        raise(Error::MissingBracket);
    ++p;
    return unpack(v);
}

Packed eval_expression_packed(uint8_t const*& p)
{
    return eval_binary(p, LEVEL_OR);
}

Value eval_expression(uint8_t const*& p)
{
    return unpack(eval_binary(p, LEVEL_OR));
}

Number eval_numeric(uint8_t const*& p)
{
    Packed v = eval_binary(p, LEVEL_OR);
    if (packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_number(v);
}

int32_t eval_integer(uint8_t const*& p)
{
    Packed v = eval_binary(p, LEVEL_OR);
    if (packed_is_integer(v)) [[likely]]
        return int32_t(uint32_t(v));
    if (packed_is_string(v))
        raise(Error::TypeMismatch);
    return to_integer_slow(packed_number(v));
}

StringRef eval_string(uint8_t const*& p)
{
    Packed v = eval_binary(p, LEVEL_OR);
    if (!packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return packed_string(v);
}

}
