#include "values/mathfn.h"

#include <cmath>

#include "engine/errors.h"
#include "values/real.h"

namespace zub {

namespace {

using real::Unpacked;

constexpr Number ONE = { 0x00000000, 0x80 };
constexpr Number PI = { 0x490FDAA2, 0x81 };
constexpr Number HALF_PI = { 0x490FDAA2, 0x80 };
constexpr Number QUARTER_PI = { 0x490FDAA2, 0x7F };
constexpr Number DEGREES_PER_RADIAN = { 0x652EE0D3, 0x85 };
constexpr Number TAN_PI_8 = { 0x5413CCD0, 0x7E };
constexpr Number TAN_3PI_8 = { 0x1A82799A, 0x81 };

constexpr Unpacked unpacked(uint32_t mantissa, uint32_t exponent)
{
    return real::unpack(real::make(mantissa, exponent));
}

constexpr Unpacked ONE_UNPACKED = unpacked(0x00000000, 0x80);
constexpr Unpacked LN_2 = unpacked(0x317217F8, 0x7F);
constexpr Unpacked INVERSE_LN_10 = unpacked(0x5E5BD8A9, 0x7E);

// Polynomial tables, highest power first, evaluated by real::horner().
constexpr Unpacked SINE_TABLE[] = {
    unpacked(0x3611A8B7, 0x6D), // 2.71303923E-6
    unpacked(0xD005DE26, 0x73), // -1.98386117E-4
    unpacked(0x088880C0, 0x79), // 8.33332608E-3
    unpacked(0xAAAAAA9D, 0x7D), // -0.166666666
    unpacked(0x00000000, 0x80), // 1
};

constexpr Unpacked COSINE_TABLE[] = {
    unpacked(0x4C78D571, 0x70), // 2.43749627E-5
    unpacked(0xB60394AF, 0x76), // -1.38865652E-3
    unpacked(0x2AAA9CC8, 0x7B), // 4.16666149E-2
    unpacked(0xFFFFFFDD, 0x7E), // -0.499999996
    unpacked(0x00000000, 0x80), // 1
};

// Approximates e^-r for 0 <= r < ln 2.
constexpr Unpacked EXP_TABLE[] = {
    unpacked(0x942E4072, 0x73), // -1.413161E-4
    unpacked(0x2E4F6F65, 0x76), // 1.32988200E-3
    unpacked(0x88026D37, 0x79), // -8.30135980E-3
    unpacked(0x2AA0E512, 0x7B), // 4.16573475E-2
    unpacked(0xAAAA4F14, 0x7D), // -0.166665302
    unpacked(0x7FFFFD56, 0x7E), // 0.499999921
    unpacked(0xFFFFFFFE, 0x7F), // -1.0
    unpacked(0x00000000, 0x80), // 1
};

constexpr Unpacked LN_TABLE[] = {
    unpacked(0x74FBCC48, 0x7D), // 0.239241783
    unpacked(0x11FFAEAF, 0x7E), // 0.285153827
    unpacked(0x4CCDD98C, 0x7E), // 0.400008009
    unpacked(0x2AAAA9E3, 0x7F), // 0.66666662
    unpacked(0x00000000, 0x81), // 2
};

constexpr Unpacked ATN_TABLE[] = {
    unpacked(0x37D8F335, 0x7B), // 4.48846340E-2
    unpacked(0xAAB96B91, 0x7C), // -8.33614734E-2
    unpacked(0x619741DE, 0x7C), // 0.110151782
    unpacked(0x92379D7B, 0x7D), // -0.14279028
    unpacked(0x4CCC2A5A, 0x7D), // 0.199997579
    unpacked(0xAAAAA95C, 0x7E), // -0.333333294
    unpacked(0x00000000, 0x80), // 1
};

// [z] * P(z^2) for the odd polynomial [table] (ATN), packed.
template<auto const& table>
Packed odd_polynomial(Packed z)
{
    Unpacked t = real::unpack(z);
    return real::pack(real::multiply(t, real::horner<table>(real::multiply(t, t))));
}

// pi/4 and ln 2 with 32 further bits, as 64-bit fractions of 1 (the implicit
// bit restored), for the argument reductions.
constexpr uint64_t QUARTER_PI_64 = 0xC90FDAA221690000ull;
constexpr uint64_t LN_2_64 = 0xB17217F7D1CF0000ull;

// 2^31 * 4/pi and 2^31 / ln 2, truncated: a 32x32-bit product with a
// mantissa estimates the quotient of the reductions from below.
constexpr uint32_t FOUR_OVER_PI_31 = 0xA2F9836E;
constexpr uint32_t INVERSE_LN_2_31 = 0xB8AA3B29;

// ln 2 to 56 bits, the unit of the EXP reduction, and its multiples below
// the quotient at which EXP is out of range.
constexpr uint64_t LN_2_56 = LN_2_64 >> 8;
constexpr int EXP_QUOTIENT_LIMIT = 128;

struct LnMultiples {
    uint64_t value[EXP_QUOTIENT_LIMIT];
};

constexpr LnMultiples make_ln_multiples()
{
    LnMultiples t {};
    for (int q = 0; q < EXP_QUOTIENT_LIMIT; ++q)
        t.value[q] = uint64_t(q) * LN_2_56;
    return t;
}

constexpr LnMultiples LN_2_MULTIPLES = make_ln_multiples();

// k * ln 2 for the binary exponents k of LN, -127..128: the rounded product
// of k as a real and the ln 2 constant, by the same multiply as at run time.
struct LnOffsets {
    Unpacked value[256];
};

constexpr int LN_OFFSET_BIAS = 127;

constexpr LnOffsets make_ln_offsets()
{
    LnOffsets t {};
    for (int k = -LN_OFFSET_BIAS; k <= 128; ++k)
        t.value[k + LN_OFFSET_BIAS] = k == 0 ? real::ZERO : real::multiply(real::unpack_number(pack_integer(k)), LN_2);
    return t;
}

constexpr LnOffsets LN_OFFSETS = make_ln_offsets();

// [u] as a double, exactly, without a 64-bit conversion.
inline double unsigned_double(uint32_t u)
{
    return double(int32_t(u ^ MANTISSA_TOP)) + 2147483648.0;
}

[[noreturn, gnu::cold]] void raise_exponent_range()
{
    raise(Error::ExponentRange);
}

// The first step of the SIN and COS reduction of the mantissa [m] of |x| at
// exponent 0x7F + [shift] (0..23): the quotient estimate [q], low by at most
// one, of |x| / (pi/4), and |x| - q * pi/4 in units of 2^-64 as the 96 bits
// [top]:[middle]:[low]. |x| in those units is (m << shift):0; the estimate
// is the top of m * 4/pi shifted by 31 - shift, which also gives the top
// word of m << shift as (m >> 1) >> (31 - shift).
inline void reduce_quarter_pi(uint32_t m, unsigned shift, uint32_t& q, uint32_t& top, uint32_t& middle, uint32_t& low)
{
#if defined(__i386__)
    uint32_t scratch_a, scratch_d;
    asm("movl $0xA2F9836E, %%eax\n\t"
        "mull %[m]\n\t"
        "movl %%edx, %[q]\n\t"
        "movl %[m], %[top]\n\t"
        "shrl $1, %[top]\n\t"
        "shll %%cl, %[m]\n\t"
        "negl %%ecx\n\t"
        "addl $31, %%ecx\n\t"
        "shrl %%cl, %[q]\n\t"
        "shrl %%cl, %[top]\n\t"
        // [m] is now the middle word; q * pi/4 comes off in two products.
        "movl %[q], %%eax\n\t"
        "movl $0x21690000, %%edx\n\t"
        "mull %%edx\n\t"
        "negl %%eax\n\t"
        "movl %%eax, %%ecx\n\t"
        "sbbl %%edx, %[m]\n\t"
        "sbbl $0, %[top]\n\t"
        "movl %[q], %%eax\n\t"
        "movl $0xC90FDAA2, %%edx\n\t"
        "mull %%edx\n\t"
        "subl %%eax, %[m]\n\t"
        "sbbl %%edx, %[top]"
        : [m] "+r"(m), [q] "=&r"(q), [top] "=&r"(top), "+c"(shift), "=&a"(scratch_a), "=&d"(scratch_d)
        :
        : "cc");
    static_assert(FOUR_OVER_PI_31 == 0xA2F9836E && QUARTER_PI_64 == 0xC90FDAA221690000ull);
    // The low word was left in ecx.
    middle = m;
    low = shift;
#else
    uint64_t value = uint64_t(m) << shift;
    q = uint32_t((uint64_t(m) * FOUR_OVER_PI_31) >> 32) >> (31 - shift);
    uint64_t low_product = uint64_t(q) * uint32_t(QUARTER_PI_64);
    uint64_t high_product = uint64_t(q) * uint32_t(QUARTER_PI_64 >> 32) + uint32_t(low_product >> 32);
    low = 0u - uint32_t(low_product);
    uint64_t rest = value - high_product - uint64_t(low != 0);
    top = uint32_t(rest >> 32);
    middle = uint32_t(rest);
#endif
}

// SIN and COS share the reduction. [octant_offset] is 2 for COS.
Packed sine(Packed v, unsigned octant_offset)
{
    Unpacked x = real::unpack_number(v);
    if (x.exponent >= 0x97) [[unlikely]]
        raise(Error::AccuracyLost);
    unsigned octant = octant_offset;
    if (x.sign && octant_offset == 0)
        octant += 4;
    Unpacked r = { x.mantissa, x.exponent, 0 };
    if (x.exponent >= 0x7F) {
        // |x| = q * pi/4 + rem exactly, with pi/4 taken to 64 bits and |x|
        // in units of 2^-64 (at most 87 bits). The quotient estimate is low
        // by at most one; the loop is there for certainty.
        uint32_t m = x.mantissa;
        unsigned shift = unsigned(x.exponent - 0x7F); // 0..23
        uint32_t q, rem_top, rem_middle, rem_low;
        reduce_quarter_pi(m, shift, q, rem_top, rem_middle, rem_low);
        uint64_t rem = (uint64_t(rem_middle) << 32) | rem_low;
        while (rem_top != 0 || rem >= QUARTER_PI_64) [[unlikely]] {
            if (int32_t(rem_top) < 0) {
                --q;
                rem_top += (rem + QUARTER_PI_64) < rem;
                rem += QUARTER_PI_64;
            } else {
                ++q;
                rem_top -= rem < QUARTER_PI_64;
                rem -= QUARTER_PI_64;
            }
        }
        octant += q;
        // Odd octants measure from the far end; the octant is as good as
        // random, so no branch.
        rem = real::select(octant & 1, QUARTER_PI_64 - rem, rem);
        r = real::normalise_pair(0, 127, uint32_t(rem >> 32), uint32_t(rem));
    }
    Unpacked square = real::multiply(r, r);
    // Octants 0 and 3 (mod 4) take the sine polynomial, 1 and 2 the cosine.
    Unpacked result;
    if (((octant + 1) & 2) == 0)
        result = real::multiply(r, real::horner<SINE_TABLE>(square));
    else
        result = real::horner<COSINE_TABLE>(square);
    // Octants 4 to 7 negate; zero (mantissa 0) stays as it is.
    result.sign ^= (octant << 29) & result.mantissa & MANTISSA_TOP;
    return real::pack(result);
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

Packed deg_packed(Packed x)
{
    return pack_number(multiply(to_real(packed_number(x)), DEGREES_PER_RADIAN));
}

Packed rad_packed(Packed x)
{
    return pack_number(divide(packed_number(x), DEGREES_PER_RADIAN));
}

Packed sqr_packed(Packed v)
{
    Unpacked x = real::unpack_number(v);
    if (real::is_zero(x))
        return 0;
    if (x.sign)
        raise(Error::NegativeRoot);
    // Make the binary exponent even, moving its odd bit into the mantissa,
    // so the root of the mantissa (1 to 4, scaled by 2^62) is 32 bits.
    int e = x.exponent - 128;
    int odd = e & 1;
    uint32_t mantissa = x.mantissa;
    uint64_t m = uint64_t(mantissa) << (31 + odd);
    // The double square root of m (exact as a double: at most 33
    // significant bits) is correctly rounded, so its truncation is the
    // root or one above it; it lies from 2^31 to below 2^32 - 1/2.
    double d = std::sqrt(unsigned_double(mantissa) * (odd ? 4294967296.0 : 2147483648.0));
    uint32_t root = uint32_t(int32_t(d - 2147483648.0)) + MANTISSA_TOP;
    uint64_t square = uint64_t(root) * root;
    if (square > m) {
        square -= 2 * uint64_t(root) - 1;
        --root;
    }
    int exponent = (e - odd) / 2 + 128;
    // The next bit of the root is 1 when (2*root + 1)^2 <= 4m, that is when
    // m - root^2 > root.
    root += uint32_t(m - square > root);
    if (root == 0) [[unlikely]] {
        root = MANTISSA_TOP;
        ++exponent;
    }
    return real::make(root & ~MANTISSA_TOP, uint32_t(exponent));
}

Packed ln_packed(Packed v)
{
    Unpacked x = real::unpack_number(v);
    if (real::is_zero(x) || x.sign)
        raise(Error::LogarithmRange);
    // x = m * 2^k with m from 1 to 2, moved to sqrt(1/2)..sqrt(2). m - 1 and
    // m + 1 are formed directly with the results the real subtraction and
    // addition give: m - 1 is exact, and m + 1 loses one bit, which is
    // exactly half and so sets the lowest bit.
    int k = x.exponent - 128;
    uint32_t m = x.mantissa;
    Unpacked numerator, denominator;
    if (m >= 0xB504F333u) {
        // m / 2 at exponent 0x7F: m/2 - 1 = -(2^32 - m) / 2^32.
        ++k;
        uint32_t d = 0u - m;
        int shift = __builtin_clz(d);
        numerator = { d << shift, 0x7F - shift, MANTISSA_TOP };
        denominator = { (MANTISSA_TOP | (m >> 1)) | (m & 1), 0x80, 0 };
    } else {
        // m at exponent 0x80: m - 1 = (m - 2^31) / 2^31.
        uint32_t d = m - MANTISSA_TOP;
        if (d == 0) {
            numerator = real::ZERO;
        } else {
            int shift = __builtin_clz(d);
            numerator = { d << shift, 0x80 - shift, 0 };
        }
        denominator = { (d >> 1) | MANTISSA_TOP | (m & 1), 0x81, 0 };
    }
    Unpacked z = real::divide(numerator, denominator);
    Unpacked result = real::multiply(z, real::horner<LN_TABLE>(real::multiply(z, z)));
    return real::pack(real::add(result, LN_OFFSETS.value[k + LN_OFFSET_BIAS]));
}

Packed log_packed(Packed x)
{
    return real::pack(real::multiply(real::unpack(ln_packed(x)), INVERSE_LN_10));
}

Packed exp_packed(Packed v)
{
    Unpacked x = real::unpack_number(v);
    bool negative = x.sign != 0;
    // From 256 up, q is certainly 128 or more.
    if (x.exponent >= 0x88) [[unlikely]] {
        if (negative)
            return 0;
        raise_exponent_range();
    }
    // |x| = q * ln 2 + r with 0 <= r < ln 2, |x| and ln 2 taken as
    // multiples of 2^-56 (the bits of |x| below that are dropped).
    uint32_t q = 0;
    Unpacked r;
    if (x.exponent >= 0x7F) {
        // |x| * 2^56 is m << (24 + shift), shift 0..8, in words.
        uint32_t m = x.mantissa;
        unsigned shift = unsigned(x.exponent - 0x7F);
        uint64_t magnitude = (uint64_t(m >> (8 - shift)) << 32) | ((m << 24) << shift);
        q = uint32_t((uint64_t(m) * INVERSE_LN_2_31) >> 32) >> (31 - shift);
        if (q >= EXP_QUOTIENT_LIMIT) [[unlikely]] {
            if (negative)
                return 0;
            raise_exponent_range();
        }
        // The estimate is low by at most one.
        uint64_t remainder = magnitude - LN_2_MULTIPLES.value[q];
        if (remainder >= LN_2_56) {
            remainder -= LN_2_56;
            if (++q >= EXP_QUOTIENT_LIMIT) [[unlikely]] {
                if (negative)
                    return 0;
                raise_exponent_range();
            }
        }
        r = real::normalise_pair(0, 135, uint32_t(remainder >> 32), uint32_t(remainder));
    } else if (x.exponent >= 103) {
        r = { x.mantissa, x.exponent, 0 };
    } else if (x.exponent >= 72) {
        r = { x.mantissa & (~0u << (103 - x.exponent)), x.exponent, 0 };
    } else {
        r = real::ZERO;
    }
    Unpacked result = real::horner<EXP_TABLE>(r); // e^-r
    if (!negative)
        result = real::divide(ONE_UNPACKED, result);
    // The exponent moved by q, with the range rules of the arithmetic.
    int exponent = result.exponent + (negative ? -int(q) : int(q));
    if (exponent > 255) [[unlikely]]
        raise(Error::NumberTooBig);
    if (exponent < 1) [[unlikely]]
        return 0;
    result.exponent = exponent;
    return real::pack(result);
}

Packed sin_packed(Packed x)
{
    return sine(x, 0);
}

Packed cos_packed(Packed x)
{
    return sine(x, 2);
}

Packed tan_packed(Packed x)
{
    Packed s = sin_packed(x);
    return real::divide(s, cos_packed(x));
}

Packed atn_packed(Packed v)
{
    Number x = packed_number(real::form(v));
    if (x.is_zero())
        return 0;
    bool negative = x.is_negative();
    Number a { x.mantissa & ~MANTISSA_TOP, x.exponent };
    Packed result;
    if (compare(a, TAN_PI_8) < 0) {
        result = odd_polynomial<ATN_TABLE>(pack_number(a));
    } else if (compare(a, TAN_3PI_8) > 0) {
        Packed t = pack_number(divide(ONE, a));
        result = real::subtract(pack_number(HALF_PI), odd_polynomial<ATN_TABLE>(t));
    } else {
        Packed t = pack_number(divide(subtract(a, ONE), add(a, ONE)));
        result = real::add(pack_number(QUARTER_PI), odd_polynomial<ATN_TABLE>(t));
    }
    return pack_number(negative ? negate(packed_number(result)) : packed_number(result));
}

Packed asn_packed(Packed v)
{
    Number x = packed_number(real::form(v));
    Number s = sqr_number(subtract(ONE, multiply(x, x)));
    if (s.is_zero())
        return pack_number(x.is_negative() ? negate(HALF_PI) : HALF_PI);
    return atn_packed(pack_number(divide(x, s)));
}

Packed acs_packed(Packed x)
{
    return pack_number(subtract(HALF_PI, asn_number(packed_number(x))));
}

}
