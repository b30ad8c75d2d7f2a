#pragma once
// The 5-byte Number: a 32-bit mantissa and an 8-bit exponent. Exponent 0 is
// the integer form (the mantissa is a signed 32-bit integer); 1..255 is the
// real form, biased by 128, with the sign in mantissa bit 31 and the leading
// 1 bit implicit. Zero is always the integer 0.
//
// Real value = (-1)^sign * (2^31 + fraction) / 2^31 * 2^(exponent - 128), so
// at exponent 0x9F the mantissa with its implicit bit restored is the integer
// magnitude itself.
//
// Memory form: the mantissa as a little-endian word, then the exponent byte.

#include <cstdint>
#include <cstring>

namespace zub {

struct Number {
    uint32_t mantissa = 0;
    uint8_t exponent = 0;

    bool is_integer() const { return exponent == 0; }
    int32_t integer() const { return int32_t(mantissa); }
    bool is_negative() const { return int32_t(mantissa) < 0; }
    bool is_zero() const { return exponent == 0 && mantissa == 0; }
    bool operator==(Number const&) const = default;
};

inline Number make_integer(int32_t value)
{
    return Number { uint32_t(value), 0 };
}

constexpr int32_t BASIC_TRUE = -1;
constexpr int32_t BASIC_FALSE = 0;

// The implicit leading bit of a real mantissa, which is also the sign bit of
// the stored form.
constexpr uint32_t MANTISSA_TOP = 0x80000000u;
// The exponent byte at which a restored mantissa equals the integer magnitude.
constexpr int INTEGER_EXPONENT = 0x9F;

// Reads a Number in memory form at [p].
inline Number load_number(uint8_t const* p)
{
    Number n;
    std::memcpy(&n.mantissa, p, 4);
    n.exponent = p[4];
    return n;
}

// Writes [n] in memory form at [p].
inline void store_number(uint8_t* p, Number n)
{
    std::memcpy(p, &n.mantissa, 4);
    p[4] = n.exponent;
}

// Converts an integer-form [n] to real form exactly; reals pass unchanged and
// integer 0 stays integer 0.
Number to_real_slow(Number n);

inline Number to_real(Number n)
{
    if (!n.is_integer() || n.mantissa == 0)
        return n;
    return to_real_slow(n);
}

// Returns the real form of the unsigned magnitude [value] (integer 0 for 0).
Number from_unsigned(uint32_t value);

// Builds a real from a 64-bit magnitude [bits] whose value is
// bits / 2^63 * 2^(exponent - 128), sign [negative]: shifts it left until
// bit 63 is set (decrementing [exponent]), then rounds the low 32 bits into
// the top 32. Gives integer 0 for zero bits or an exponent below 1; raises
// "Number too big" above 255.
Number normalise(bool negative, int exponent, uint64_t bits);

// Rounds the restored mantissa [mantissa] (bit 31 set) with the 32 bits
// below it in [guard] and packs the result: above half rounds up, exactly
// half sets the lowest bit. Range rules as for normalise.
Number round_real(bool negative, int exponent, uint32_t mantissa, uint32_t guard);

// Truncates [n] toward zero to a 32-bit integer; magnitudes 2^31..2^32-1
// keep their bit pattern; 2^32 or more raises "Number too big".
int32_t to_integer_slow(Number n);

inline int32_t to_integer(Number n)
{
    if (n.is_integer()) [[likely]]
        return n.integer();
    return to_integer_slow(n);
}

// The truncation of [n] as to_integer does it, plus whether any bits of a
// fraction were shifted out (the sticky word, non-zero when [fraction]).
struct Truncation {
    int32_t value;
    bool fraction;
};
Truncation truncate_number(Number n);

// The largest integer not above [n] (INT), with the range rules of
// to_integer; an integer-form [n] is returned unchanged.
int32_t floor_integer(Number n);

// A Number as one 64-bit scalar, the form in which the arithmetic passes
// values in a register rather than through memory: the mantissa in
// the low word, the exponent (0..255) in the high word. Integer 0 is the
// scalar 0. The evaluator extends the form to strings (values/evaluator.h).
using Packed = uint64_t;

inline Packed pack_number(Number n)
{
    return uint64_t(n.exponent) << 32 | n.mantissa;
}

inline constexpr Packed pack_integer(int32_t i)
{
    return uint32_t(i);
}

inline bool packed_is_integer(Packed v)
{
    return uint32_t(v >> 32) == 0;
}

// The Number of a numeric [v]. It is built from all eight bytes, padding
// included, so that a caller reading it back a word at a time is served
// from these stores rather than stalling on a byte store.
inline Number packed_number(Packed v)
{
    static_assert(sizeof(Number) == 8);
    Number n;
    std::memcpy(static_cast<void*>(&n), &v, sizeof n);
    return n;
}

// The slow paths of the arithmetic below, on packed operands: real
// operands, or integers whose result overflowed.
Packed add_packed_slow(Packed a, Packed b);
Packed subtract_packed_slow(Packed a, Packed b);
Packed multiply_packed_slow(Packed a, Packed b);

// [a] / [b] and the comparison of [a] with [b] on packed operands, as
// divide and compare below.
Packed divide_packed(Packed a, Packed b);
int compare_packed_slow(Packed a, Packed b);

// [a] + [b], [a] - [b] and [a] * [b] on packed operands, as add, subtract
// and multiply below.
inline Packed add_packed(Packed a, Packed b)
{
    int32_t sum;
    if ((uint32_t(a >> 32) | uint32_t(b >> 32)) == 0 && !__builtin_add_overflow(int32_t(a), int32_t(b), &sum)) [[likely]]
        return pack_integer(sum);
    return add_packed_slow(a, b);
}

inline Packed subtract_packed(Packed a, Packed b)
{
    int32_t difference;
    if ((uint32_t(a >> 32) | uint32_t(b >> 32)) == 0 && !__builtin_sub_overflow(int32_t(a), int32_t(b), &difference)) [[likely]]
        return pack_integer(difference);
    return subtract_packed_slow(a, b);
}

inline Packed multiply_packed(Packed a, Packed b)
{
    int32_t product;
    if ((uint32_t(a >> 32) | uint32_t(b >> 32)) == 0 && !__builtin_mul_overflow(int32_t(a), int32_t(b), &product)
        && product != INT32_MIN) [[likely]]
        return pack_integer(product);
    return multiply_packed_slow(a, b);
}

inline Number add_slow(Number a, Number b)
{
    return packed_number(add_packed_slow(pack_number(a), pack_number(b)));
}

inline Number subtract_slow(Number a, Number b)
{
    return packed_number(subtract_packed_slow(pack_number(a), pack_number(b)));
}

inline Number multiply_slow(Number a, Number b)
{
    return packed_number(multiply_packed_slow(pack_number(a), pack_number(b)));
}

// [a] + [b]: integers stay integers until the sum overflows, then the real
// sum is taken; any real operand makes the operation real.
inline Number add(Number a, Number b)
{
    int32_t sum;
    if ((a.exponent | b.exponent) == 0 && !__builtin_add_overflow(a.integer(), b.integer(), &sum)) [[likely]]
        return make_integer(sum);
    return add_slow(a, b);
}

// [a] - [b], with the rules of add.
inline Number subtract(Number a, Number b)
{
    int32_t difference;
    if ((a.exponent | b.exponent) == 0 && !__builtin_sub_overflow(a.integer(), b.integer(), &difference)) [[likely]]
        return make_integer(difference);
    return subtract_slow(a, b);
}

// [a] * [b]. Integer operands give an integer when the magnitude of the
// product is below 2^31 (so -2^31 itself comes out real); otherwise the 64-bit
// product is truncated to a 32-bit real mantissa. Real operands round.
inline Number multiply(Number a, Number b)
{
    int32_t product;
    if ((a.exponent | b.exponent) == 0 && !__builtin_mul_overflow(a.integer(), b.integer(), &product)
        && product != INT32_MIN) [[likely]]
        return make_integer(product);
    return multiply_slow(a, b);
}

// [a] / [b], always real (or integer 0); "Division by zero" for a zero [b].
inline Number divide(Number a, Number b)
{
    return packed_number(divide_packed(pack_number(a), pack_number(b)));
}

// [a] ^ [b]: integer powering by the bits of an integral exponent (real for
// a negative one), EXP(b * LN(a)) otherwise.
Number power(Number a, Number b);

// -[a]: integers are negated (-2^31 becomes the real 2^31 rather than
// wrapping), reals have their sign flipped.
inline Number negate(Number a)
{
    if (a.is_integer()) {
        if (a.mantissa != MANTISSA_TOP) [[likely]]
            return make_integer(-a.integer());
        return Number { 0, INTEGER_EXPONENT };
    }
    return Number { a.mantissa ^ MANTISSA_TOP, a.exponent };
}

// |[a]|, with the rule of negate for -2^31.
inline Number absolute(Number a)
{
    return a.is_negative() ? negate(a) : a;
}

// DIV and MOD of [a] by [b], both converted with to_integer: the quotient is
// truncated toward zero, the remainder has the sign of [a]; "Division by
// zero" for a zero divisor.
int32_t int_divide(Number a, Number b);
int32_t int_modulo(Number a, Number b);

// Three-way comparison of [a] and [b]: negative, 0 or positive. Mixed forms
// compare as reals, exactly.
inline int compare_slow(Number a, Number b)
{
    return compare_packed_slow(pack_number(a), pack_number(b));
}

inline int compare(Number a, Number b)
{
    if ((a.exponent | b.exponent) == 0) [[likely]]
        return (a.integer() > b.integer()) - (a.integer() < b.integer());
    return compare_slow(a, b);
}

// Whether [a] equals [b]: exact equality after converting both to real.
inline bool numbers_equal(Number a, Number b)
{
    if ((a.exponent | b.exponent) == 0) [[likely]]
        return a.mantissa == b.mantissa;
    return compare_slow(a, b) == 0;
}

// AND, OR and EOR of [a] and [b] after to_integer.
inline int32_t bitwise_and(Number a, Number b) { return to_integer(a) & to_integer(b); }
inline int32_t bitwise_or(Number a, Number b) { return to_integer(a) | to_integer(b); }
inline int32_t bitwise_eor(Number a, Number b) { return to_integer(a) ^ to_integer(b); }

// NOT [a]: the complement of to_integer.
inline int32_t bitwise_not(Number a) { return ~to_integer(a); }

// [a] << [count], [a] >> [count] (sign copied) and [a] >>> [count] (zeros
// in), after to_integer; the count is taken modulo 32. <<< is the same as <<.
inline int32_t shift_left(Number a, Number count)
{
    return int32_t(uint32_t(to_integer(a)) << (to_integer(count) & 31));
}

inline int32_t shift_right(Number a, Number count)
{
    return to_integer(a) >> (to_integer(count) & 31);
}

inline int32_t shift_right_logical(Number a, Number count)
{
    return int32_t(uint32_t(to_integer(a)) >> (to_integer(count) & 31));
}

// Entry [n] (0..38) of the power-of-ten table; "Number too big" outside.
Number power_of_ten(int n);

// Conversions to and from host doubles (for the math functions and tests);
// to_double is exact; from_double rounds to nearest with the rule of
// round_real, returns integer 0 for zero or underflow and raises "Number too
// big" for overflow, infinities and NaN.
double to_double(Number n);
Number from_double(double d);

}
