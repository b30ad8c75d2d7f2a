#include "values/mathfn.h"

#include <cmath>
#include <cstring>

#include "engine/errors.h"
#include "values/real.h"

namespace zub {

namespace {

constexpr Number ONE = { 0x00000000, 0x80 };
constexpr Number PI = { 0x490FDAA2, 0x81 };
constexpr Number HALF_PI = { 0x490FDAA2, 0x80 };
constexpr Number QUARTER_PI = { 0x490FDAA2, 0x7F };
constexpr Number LN_2 = { 0x317217F8, 0x7F };
constexpr Number DEGREES_PER_RADIAN = { 0x652EE0D3, 0x85 };
constexpr Number INVERSE_LN_10 = { 0x5E5BD8A9, 0x7E };
constexpr Number SQUARE_ROOT_2 = { 0x3504F333, 0x80 };
constexpr Number TAN_PI_8 = { 0x5413CCD0, 0x7E };
constexpr Number TAN_3PI_8 = { 0x1A82799A, 0x81 };

// pi/4 and ln 2 with 32 further bits, as 64-bit fractions of 1 (the implicit
// bit restored), for the argument reductions.
constexpr uint64_t QUARTER_PI_64 = 0xC90FDAA221690000ull;
constexpr uint64_t LN_2_64 = 0xB17217F7D1CF0000ull;

// Polynomial tables, highest power first, evaluated by horner().
constexpr Packed SINE_TABLE[] = {
    real::make(0x3611A8B7, 0x6D), // 2.71303923E-6
    real::make(0xD005DE26, 0x73), // -1.98386117E-4
    real::make(0x088880C0, 0x79), // 8.33332608E-3
    real::make(0xAAAAAA9D, 0x7D), // -0.166666666
    real::make(0x00000000, 0x80), // 1
};

constexpr Packed COSINE_TABLE[] = {
    real::make(0x4C78D571, 0x70), // 2.43749627E-5
    real::make(0xB60394AF, 0x76), // -1.38865652E-3
    real::make(0x2AAA9CC8, 0x7B), // 4.16666149E-2
    real::make(0xFFFFFFDD, 0x7E), // -0.499999996
    real::make(0x00000000, 0x80), // 1
};

// Approximates e^-r for 0 <= r < ln 2.
constexpr Packed EXP_TABLE[] = {
    real::make(0x942E4072, 0x73), // -1.413161E-4
    real::make(0x2E4F6F65, 0x76), // 1.32988200E-3
    real::make(0x88026D37, 0x79), // -8.30135980E-3
    real::make(0x2AA0E512, 0x7B), // 4.16573475E-2
    real::make(0xAAAA4F14, 0x7D), // -0.166665302
    real::make(0x7FFFFD56, 0x7E), // 0.499999921
    real::make(0xFFFFFFFE, 0x7F), // -1.0
    real::make(0x00000000, 0x80), // 1
};

constexpr Packed LN_TABLE[] = {
    real::make(0x74FBCC48, 0x7D), // 0.239241783
    real::make(0x11FFAEAF, 0x7E), // 0.285153827
    real::make(0x4CCDD98C, 0x7E), // 0.400008009
    real::make(0x2AAAA9E3, 0x7F), // 0.66666662
    real::make(0x00000000, 0x81), // 2
};

constexpr Packed ATN_TABLE[] = {
    real::make(0x37D8F335, 0x7B), // 4.48846340E-2
    real::make(0xAAB96B91, 0x7C), // -8.33614734E-2
    real::make(0x619741DE, 0x7C), // 0.110151782
    real::make(0x92379D7B, 0x7D), // -0.14279028
    real::make(0x4CCC2A5A, 0x7D), // 0.199997579
    real::make(0xAAAAA95C, 0x7E), // -0.333333294
    real::make(0x00000000, 0x80), // 1
};

// Horner's rule: r = c0*z, then r = (r + ci)*z for the middle coefficients,
// then r + cn for the last. [z] and every partial result are real form or
// integer 0, so the real operations serve without a call per step.
template<size_t N>
Packed horner(Packed const (&table)[N], Packed z)
{
    Packed r = real::multiply(table[0], z);
    for (size_t i = 1; i + 1 < N; ++i)
        r = real::multiply(real::add(r, table[i]), z);
    return real::add(r, table[N - 1]);
}

// The packed forms of constants used as operands.
constexpr Packed ONE_PACKED = real::make(0x00000000, 0x80);
constexpr Packed LN_2_PACKED = real::make(0x317217F8, 0x7F);
constexpr Packed SQUARE_ROOT_2_PACKED = real::make(0x3504F333, 0x80);

// [x] with its exponent moved by [delta], with the range rules of the
// arithmetic: "Number too big" above 255, integer 0 below 1.
Number scale_binary(Number x, int delta)
{
    if (x.is_zero())
        return x;
    int exponent = x.exponent + delta;
    if (exponent > 255)
        raise(Error::NumberTooBig);
    if (exponent < 1)
        return Number {};
    x.exponent = uint8_t(exponent);
    return x;
}

// [u] as a double, exactly, without a 64-bit conversion.
inline double unsigned_double(uint32_t u)
{
    return double(int32_t(u ^ MANTISSA_TOP)) + 2147483648.0;
}

// [d] (0 to 2^32) truncated to an unsigned integer with the 32-bit
// conversion: 64-bit conversions need the x87 unit and its control word.
inline uint32_t unsigned_truncation(double d)
{
    if (d >= 2147483648.0)
        return uint32_t(int32_t(d - 2147483648.0)) + MANTISSA_TOP;
    return uint32_t(int32_t(d));
}

// The magnitude of the real [x] as a double, exactly: its restored mantissa
// times 2^(exponent - 0x9F), the power of two built from its bits.
inline double magnitude_double(Number x)
{
    uint64_t scale = uint64_t(1023 + int(x.exponent) - INTEGER_EXPONENT) << 52;
    double power;
    std::memcpy(&power, &scale, sizeof power);
    return unsigned_double(x.mantissa | MANTISSA_TOP) * power;
}

// A 128-bit unsigned value for the exact sine reduction.
struct Wide {
    uint64_t high;
    uint64_t low;
};

Wide wide_multiply(uint32_t a, uint64_t b)
{
    uint64_t low_product = uint64_t(a) * uint32_t(b);
    uint64_t high_product = uint64_t(a) * uint32_t(b >> 32);
    Wide w;
    w.low = low_product + (high_product << 32);
    w.high = (high_product >> 32) + (w.low < low_product);
    return w;
}

bool wide_less(Wide a, Wide b)
{
    return a.high < b.high || (a.high == b.high && a.low < b.low);
}

Wide wide_subtract(Wide a, Wide b)
{
    Wide w;
    w.low = a.low - b.low;
    w.high = a.high - b.high - (a.low < b.low);
    return w;
}

// SIN and COS share the reduction. [octant_offset] is 2 for COS.
Number sine(Number x, unsigned octant_offset)
{
    x = packed_number(real::form(pack_number(x)));
    if (x.exponent >= 0x97)
        raise(Error::AccuracyLost);
    unsigned octant = octant_offset;
    if (x.is_negative() && octant_offset == 0)
        octant += 4;
    Number r = Number { x.mantissa & ~MANTISSA_TOP, x.exponent };
    if (x.exponent >= 0x7F) {
        // |x| = q * pi/4 + rem exactly, with pi/4 taken to 64 bits: |x| is
        // held as a multiple of 2^-64 (at most 87 bits), the quotient is
        // estimated in floating point and corrected.
        uint32_t mantissa = x.mantissa | MANTISSA_TOP;
        unsigned shift = x.exponent - 95u; // 32..55
        Wide value { uint64_t(mantissa) >> (64 - shift), uint64_t(mantissa) << shift };
        uint32_t q = uint32_t(magnitude_double(x) / 0.78539816339744831);
        Wide multiple = wide_multiply(q, QUARTER_PI_64);
        while (wide_less(value, multiple)) {
            --q;
            multiple = wide_subtract(multiple, Wide { 0, QUARTER_PI_64 });
        }
        Wide rem = wide_subtract(value, multiple);
        while (rem.high != 0 || rem.low >= QUARTER_PI_64) {
            ++q;
            rem = wide_subtract(rem, Wide { 0, QUARTER_PI_64 });
        }
        octant += q;
        uint64_t remainder = rem.low;
        if (octant & 1)
            remainder = QUARTER_PI_64 - remainder;
        r = packed_number(real::normalise(false, 127, remainder));
    }
    octant &= 7;
    Packed z = pack_number(r);
    Packed square = real::multiply(z, z);
    Packed result;
    if ((octant & 3) == 0 || (octant & 3) == 3)
        result = real::multiply(z, horner(SINE_TABLE, square));
    else
        result = horner(COSINE_TABLE, square);
    return (octant & 4) ? negate(packed_number(result)) : packed_number(result);
}

}

Number abs_number(Number x)
{
    return absolute(x);
}

Number sgn_number(Number x)
{
    if (x.is_zero())
        return make_integer(0);
    return make_integer(x.is_negative() ? -1 : 1);
}

Number int_number(Number x)
{
    if (x.is_integer()) [[likely]]
        return x;
    return make_integer(floor_integer(x));
}

Number pi_number()
{
    return PI;
}

Number deg_number(Number x)
{
    return multiply(to_real(x), DEGREES_PER_RADIAN);
}

Number rad_number(Number x)
{
    return divide(x, DEGREES_PER_RADIAN);
}

Number sqr_number(Number x)
{
    x = packed_number(real::form(pack_number(x)));
    if (x.is_zero())
        return x;
    if (x.is_negative())
        raise(Error::NegativeRoot);
    // Make the binary exponent even, moving its odd bit into the mantissa,
    // so the root of the mantissa (1 to 4, scaled by 2^62) is 32 bits.
    int e = x.exponent - 128;
    int odd = e & 1;
    uint32_t mantissa = x.mantissa | MANTISSA_TOP;
    uint64_t m = uint64_t(mantissa) << (31 + odd);
    // The estimate from the double square root of m (exact as a double: at
    // most 33 significant bits), truncated with 32-bit conversions only.
    double d = std::sqrt(unsigned_double(mantissa) * (odd ? 4294967296.0 : 2147483648.0));
    uint64_t root = d >= 4294967295.0 ? 0xFFFFFFFFull : unsigned_truncation(d);
    while (root * root > m)
        --root;
    while (root < 0xFFFFFFFFull && (root + 1) * (root + 1) <= m)
        ++root;
    int exponent = (e - odd) / 2 + 128;
    // The next bit of the root is 1 when (2*root + 1)^2 <= 4m, that is when
    // m - root^2 > root.
    if (m - root * root > root) {
        if (++root == (uint64_t(1) << 32)) {
            root = MANTISSA_TOP;
            ++exponent;
        }
    }
    return Number { uint32_t(root) & ~MANTISSA_TOP, uint8_t(exponent) };
}

Number ln_number(Number x)
{
    x = packed_number(real::form(pack_number(x)));
    if (x.is_zero() || x.is_negative())
        raise(Error::LogarithmRange);
    // x = m * 2^k with m from 1 to 2, moved to sqrt(1/2)..sqrt(2).
    int k = x.exponent - 128;
    Packed m = real::make(x.mantissa, 0x80);
    if (real::compare(m, SQUARE_ROOT_2_PACKED) >= 0) {
        m = real::make(x.mantissa, 0x7F);
        ++k;
    }
    Packed z = real::divide(real::subtract(m, ONE_PACKED), real::add(m, ONE_PACKED));
    Packed result = real::multiply(z, horner(LN_TABLE, real::multiply(z, z)));
    Packed offset = real::multiply(real::from_integer(pack_integer(k)), LN_2_PACKED);
    return packed_number(real::add(result, offset));
}

Number log_number(Number x)
{
    return multiply(ln_number(x), INVERSE_LN_10);
}

Number exp_number(Number x)
{
    x = packed_number(real::form(pack_number(x)));
    bool negative = x.is_negative();
    // |x| as a multiple of 2^-56; from 256 up, q is certainly 128 or more.
    uint64_t magnitude = 0;
    if (!x.is_zero()) {
        if (x.exponent >= 0x88) {
            if (negative)
                return Number {};
            raise(Error::ExponentRange);
        }
        uint64_t mantissa = x.mantissa | MANTISSA_TOP;
        int shift = x.exponent - 103;
        if (shift >= 0)
            magnitude = mantissa << shift;
        else if (shift > -64)
            magnitude = mantissa >> -shift;
    }
    // |x| = q * ln 2 + r with 0 <= r < ln 2, ln 2 taken to 56 bits. The
    // quotient is estimated in floating point and corrected, which is
    // exact and far cheaper than a 64-bit division.
    constexpr uint64_t ln_2 = LN_2_64 >> 8;
    if (magnitude >= 128 * ln_2) {
        if (negative)
            return Number {};
        raise(Error::ExponentRange);
    }
    uint32_t q = uint32_t(double(magnitude) / double(ln_2));
    while (q > 0 && uint64_t(q) * ln_2 > magnitude)
        --q;
    while (uint64_t(q + 1) * ln_2 <= magnitude)
        ++q;
    uint64_t remainder = magnitude - uint64_t(q) * ln_2;
    Packed r = real::normalise(false, 135, remainder);
    Packed result = horner(EXP_TABLE, r); // e^-r
    if (!negative)
        result = real::divide(ONE_PACKED, result);
    return scale_binary(packed_number(result), negative ? -int(q) : int(q));
}

Number sin_number(Number x)
{
    return sine(x, 0);
}

Number cos_number(Number x)
{
    return sine(x, 2);
}

Number tan_number(Number x)
{
    Number s = sin_number(x);
    return divide(s, cos_number(x));
}

Number atn_number(Number x)
{
    x = packed_number(real::form(pack_number(x)));
    if (x.is_zero())
        return x;
    bool negative = x.is_negative();
    Number a { x.mantissa & ~MANTISSA_TOP, x.exponent };
    Packed result;
    if (compare(a, TAN_PI_8) < 0) {
        Packed t = pack_number(a);
        result = real::multiply(t, horner(ATN_TABLE, real::multiply(t, t)));
    } else if (compare(a, TAN_3PI_8) > 0) {
        Packed t = pack_number(divide(ONE, a));
        result = real::subtract(pack_number(HALF_PI), real::multiply(t, horner(ATN_TABLE, real::multiply(t, t))));
    } else {
        Packed t = pack_number(divide(subtract(a, ONE), add(a, ONE)));
        result = real::add(pack_number(QUARTER_PI), real::multiply(t, horner(ATN_TABLE, real::multiply(t, t))));
    }
    return negative ? negate(packed_number(result)) : packed_number(result);
}

Number asn_number(Number x)
{
    x = packed_number(real::form(pack_number(x)));
    Number s = sqr_number(subtract(ONE, multiply(x, x)));
    if (s.is_zero())
        return x.is_negative() ? negate(HALF_PI) : HALF_PI;
    return atn_number(divide(x, s));
}

Number acs_number(Number x)
{
    return subtract(HALF_PI, asn_number(x));
}

}
