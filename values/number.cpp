#include "values/number.h"
#include "values/real.h"

#include <cmath>

#include "core/errors.h"
#include "values/mathfn.h"

namespace zub {

namespace {

// Entry n is 10^n rounded to nearest; 10^14 is an exact half-way case and is
// rounded up. Entries up to 10^13 are exact.
constexpr Number s_powers_of_ten[39] = {
    { 0x00000000, 0x80 }, // 1E0
    { 0x20000000, 0x83 }, // 1E1
    { 0x48000000, 0x86 }, // 1E2
    { 0x7A000000, 0x89 }, // 1E3
    { 0x1C400000, 0x8D }, // 1E4
    { 0x43500000, 0x90 }, // 1E5
    { 0x74240000, 0x93 }, // 1E6
    { 0x18968000, 0x97 }, // 1E7
    { 0x3EBC2000, 0x9A }, // 1E8
    { 0x6E6B2800, 0x9D }, // 1E9
    { 0x1502F900, 0xA1 }, // 1E10
    { 0x3A43B740, 0xA4 }, // 1E11
    { 0x68D4A510, 0xA7 }, // 1E12
    { 0x1184E72A, 0xAB }, // 1E13
    { 0x35E620F5, 0xAE }, // 1E14
    { 0x635FA932, 0xB1 }, // 1E15
    { 0x0E1BC9BF, 0xB5 }, // 1E16
    { 0x31A2BC2F, 0xB8 }, // 1E17
    { 0x5E0B6B3A, 0xBB }, // 1E18
    { 0x0AC72305, 0xBF }, // 1E19
    { 0x2D78EBC6, 0xC2 }, // 1E20
    { 0x58D726B7, 0xC5 }, // 1E21
    { 0x07867832, 0xC9 }, // 1E22
    { 0x2968163F, 0xCC }, // 1E23
    { 0x53C21BCF, 0xCF }, // 1E24
    { 0x04595161, 0xD3 }, // 1E25
    { 0x256FA5BA, 0xD6 }, // 1E26
    { 0x4ECB8F28, 0xD9 }, // 1E27
    { 0x013F3979, 0xDD }, // 1E28
    { 0x218F07D7, 0xE0 }, // 1E29
    { 0x49F2C9CD, 0xE3 }, // 1E30
    { 0x7C6F7C40, 0xE6 }, // 1E31
    { 0x1DC5ADA8, 0xEA }, // 1E32
    { 0x45371912, 0xED }, // 1E33
    { 0x7684DF57, 0xF0 }, // 1E34
    { 0x1A130B96, 0xF4 }, // 1E35
    { 0x4097CE7C, 0xF7 }, // 1E36
    { 0x70BDC21B, 0xFA }, // 1E37
    { 0x16769951, 0xFE }, // 1E38
};

constexpr Number ONE = { 0, 0x80 };

using real::exponent_of;
using real::mantissa_of;
using real::pack;
using real::round_pack;

inline uint32_t restored(Number n)
{
    return n.mantissa | MANTISSA_TOP;
}

// [base] raised to the magnitude [n] (non-zero) by its bits, from the one
// below the highest set bit down: square, and multiply by the base where the
// bit is 1. The ordinary multiply keeps integer results integer.
Number power_by_bits(Number base, uint32_t n)
{
    Number result = base;
    for (int bit = 30 - __builtin_clz(n); bit >= 0; --bit) {
        result = multiply(result, result);
        if ((n >> bit) & 1)
            result = multiply(result, base);
    }
    return result;
}

// The integral exponent [n] applied to [base] (integer or real).
Number power_integral(Number base, int32_t n)
{
    if (n == 0)
        return make_integer(1);
    if (n > 0)
        return power_by_bits(base, uint32_t(n));
    return power_by_bits(divide(ONE, base), 0u - uint32_t(n));
}

}

Packed real::out_of_range(int exponent)
{
    if (exponent > 255)
        raise(Error::NumberTooBig);
    return 0;
}

real::Unpacked real::out_of_range_unpacked(int exponent)
{
    if (exponent > 255)
        raise(Error::NumberTooBig);
    return ZERO;
}

Packed real::divide(Packed a, Packed b)
{
    if (exponent_of(b) == 0)
        raise(Error::DivisionByZero);
    if (exponent_of(a) == 0)
        return 0;
    return pack(divide(unpack(a), unpack(b)));
}

Number to_real_slow(Number n)
{
    return packed_number(real::from_integer(pack_number(n)));
}

Number from_unsigned(uint32_t value)
{
    if (value == 0)
        return Number {};
    int shift = __builtin_clz(value);
    return packed_number(pack(false, INTEGER_EXPONENT - shift, value << shift));
}

Number normalise(bool negative, int exponent, uint64_t bits)
{
    return packed_number(real::normalise(negative, exponent, bits));
}

Number round_real(bool negative, int exponent, uint32_t mantissa, uint32_t guard)
{
    return packed_number(round_pack(negative, exponent, mantissa, guard));
}

Truncation truncate_number(Number n)
{
    if (n.is_integer())
        return { n.integer(), false };
    if (n.exponent > INTEGER_EXPONENT)
        raise(Error::NumberTooBig);
    uint32_t magnitude;
    bool fraction;
    if (n.exponent < 0x80) {
        // Below 1 in magnitude: everything is fraction.
        magnitude = 0;
        fraction = true;
    } else {
        int shift = INTEGER_EXPONENT - n.exponent;
        uint32_t mantissa = restored(n);
        magnitude = mantissa >> shift;
        fraction = shift != 0 && (mantissa << (32 - shift)) != 0;
    }
    // Magnitudes of 2^31 and more keep their bit pattern.
    uint32_t value = n.is_negative() ? 0u - magnitude : magnitude;
    return { int32_t(value), fraction };
}

int32_t to_integer_slow(Number n)
{
    return truncate_number(n).value;
}

int32_t floor_integer(Number n)
{
    Truncation t = truncate_number(n);
    if (t.fraction && n.is_negative())
        return int32_t(uint32_t(t.value) - 1);
    return t.value;
}

Packed add_packed_slow(Packed a, Packed b)
{
    return real::add(real::form(a), real::form(b));
}

Packed subtract_packed_slow(Packed a, Packed b)
{
    return real::subtract(real::form(a), real::form(b));
}

Packed multiply_packed_slow(Packed a, Packed b)
{
    if ((exponent_of(a) | exponent_of(b)) == 0) {
        // Integer operands whose product does not fit: the 64-bit product of
        // the magnitudes, truncated (not rounded) to 32 significant bits.
        int32_t x = int32_t(mantissa_of(a)), y = int32_t(mantissa_of(b));
        uint32_t mx = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
        uint32_t my = y < 0 ? 0u - uint32_t(y) : uint32_t(y);
        uint64_t product = uint64_t(mx) * my;
        bool negative = (x ^ y) < 0;
        if ((product >> 31) == 0)
            return pack_integer(negative ? -int32_t(product) : int32_t(product));
        int shift = __builtin_clzll(product);
        product <<= shift;
        return pack(negative, INTEGER_EXPONENT + 32 - shift, uint32_t(product >> 32));
    }
    return real::multiply(real::form(a), real::form(b));
}

Packed divide_packed(Packed a, Packed b)
{
    return real::divide(real::form(a), real::form(b));
}

int compare_packed_slow(Packed a, Packed b)
{
    if ((exponent_of(a) | exponent_of(b)) == 0) {
        int32_t x = int32_t(mantissa_of(a)), y = int32_t(mantissa_of(b));
        return (x > y) - (x < y);
    }
    return real::compare(real::unpack_number(a), real::unpack_number(b));
}

Number power(Number a, Number b)
{
    if (b.is_integer())
        return power_integral(a, b.integer());
    // A real exponent with no fraction and a magnitude below 2^31 is powered
    // by its bits on the real base.
    if (b.exponent <= 0x9E) {
        Truncation t = truncate_number(b);
        if (!t.fraction)
            return power_integral(to_real(a), t.value);
    }
    return exp_number(multiply(b, ln_number(a)));
}

int32_t int_divide(Number a, Number b)
{
    int32_t x = to_integer(a), y = to_integer(b);
    if (y == 0)
        raise(Error::DivisionByZero);
    // Unsigned magnitudes, so -2^31 is handled as 2^31.
    uint32_t mx = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
    uint32_t my = y < 0 ? 0u - uint32_t(y) : uint32_t(y);
    uint32_t quotient = mx / my;
    return int32_t((x ^ y) < 0 ? 0u - quotient : quotient);
}

int32_t int_modulo(Number a, Number b)
{
    int32_t x = to_integer(a), y = to_integer(b);
    if (y == 0)
        raise(Error::DivisionByZero);
    uint32_t mx = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
    uint32_t my = y < 0 ? 0u - uint32_t(y) : uint32_t(y);
    uint32_t remainder = mx % my;
    return int32_t(x < 0 ? 0u - remainder : remainder);
}

Number power_of_ten(int n)
{
    if (n < 0 || n > 38)
        raise(Error::NumberTooBig);
    return s_powers_of_ten[n];
}

double to_double(Number n)
{
    if (n.is_integer())
        return double(n.integer());
    double magnitude = std::ldexp(double(restored(n)), int(n.exponent) - INTEGER_EXPONENT);
    return n.is_negative() ? -magnitude : magnitude;
}

Number from_double(double d)
{
    if (d == 0)
        return Number {};
    if (!std::isfinite(d))
        raise(Error::NumberTooBig);
    int binary_exponent;
    double fraction = std::frexp(std::fabs(d), &binary_exponent);
    // fraction is in [0.5, 1) with at most 53 bits, so this is exact.
    uint64_t bits = uint64_t(std::ldexp(fraction, 64));
    int exponent = 128 + binary_exponent - 1;
    if (exponent < 1)
        return Number {};
    return round_real(d < 0, exponent, uint32_t(bits >> 32), uint32_t(bits));
}

}
