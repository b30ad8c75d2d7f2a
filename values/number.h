#pragma once
// The 5-byte Number: a 32-bit mantissa and an 8-bit exponent. Exponent 0 is
// the integer form (the mantissa is a signed 32-bit integer); 1..255 is the
// real form, biased by 128, with the sign in mantissa bit 31 and the leading
// 1 bit implicit. Zero is always the integer 0.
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

// Converts an integer-form [n] to real form exactly; reals pass unchanged.
Number to_real(Number n);

// Truncates [n] toward zero to a 32-bit integer; magnitudes 2^31..2^32-1
// keep their bit pattern; 2^32 or more raises "Number too big".
int32_t to_integer_slow(Number n);

inline int32_t to_integer(Number n)
{
    if (n.is_integer()) [[likely]]
        return n.integer();
    return to_integer_slow(n);
}

// The arithmetic primitives, with the promotion rule: integer operands take
// the integer path, anything else is converted to real first.
Number add(Number a, Number b);
Number subtract(Number a, Number b);
Number multiply(Number a, Number b);
Number divide(Number a, Number b);
Number power(Number a, Number b);
Number negate(Number a);
int32_t int_divide(Number a, Number b);
int32_t int_modulo(Number a, Number b);

// Three-way comparison of [a] and [b]: negative, 0 or positive.
int compare(Number a, Number b);

// Entry [n] (0..38) of the power-of-ten table; "Number too big" outside.
Number power_of_ten(int n);

// Conversions to and from host doubles (for the math functions and tests);
// from_double rounds to nearest and returns integer 0 for zero or underflow.
double to_double(Number n);
Number from_double(double d);

}
