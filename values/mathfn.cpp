#include "values/mathfn.h"

#include <cmath>

#include "core/errors.h"
#include "values/evaluator.h"
#include "values/processor.h"
#include "values/real.h"
#include "values/variables.h"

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
// The fields lie in arrays of their own, which a scaled index reaches.
struct LnOffsets {
    uint32_t mantissa[256];
    int exponent[256];
    uint32_t sign[256];
};

constexpr int LN_OFFSET_BIAS = 127;

constexpr LnOffsets make_ln_offsets()
{
    LnOffsets t {};
    for (int k = -LN_OFFSET_BIAS; k <= 128; ++k) {
        Unpacked v = k == 0 ? real::ZERO : real::multiply(real::unpack_number(pack_integer(k)), LN_2);
        t.mantissa[k + LN_OFFSET_BIAS] = v.mantissa;
        t.exponent[k + LN_OFFSET_BIAS] = v.exponent;
        t.sign[k + LN_OFFSET_BIAS] = v.sign;
    }
    return t;
}

constexpr LnOffsets LN_OFFSETS = make_ln_offsets();

inline Unpacked ln_offset(int k)
{
    int i = k + LN_OFFSET_BIAS;
    return { LN_OFFSETS.mantissa[i], LN_OFFSETS.exponent[i], LN_OFFSETS.sign[i] };
}

// [u] as a double, exactly, without a 64-bit conversion.
inline double unsigned_double(uint32_t u)
{
    return double(int32_t(u ^ MANTISSA_TOP)) + 2147483648.0;
}

// 2^31 and 2^32, the scales of the mantissa for an even and an odd binary
// exponent.
constexpr double ROOT_SCALE[2] = { 2147483648.0, 4294967296.0 };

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
    uint64_t value = uint64_t(m) << shift;
    q = uint32_t((uint64_t(m) * FOUR_OVER_PI_31) >> 32) >> (31 - shift);
    uint64_t low_product = uint64_t(q) * uint32_t(QUARTER_PI_64);
    uint64_t high_product = uint64_t(q) * uint32_t(QUARTER_PI_64 >> 32) + uint32_t(low_product >> 32);
    low = 0u - uint32_t(low_product);
    uint64_t rest = value - high_product - uint64_t(low != 0);
    top = uint32_t(rest >> 32);
    middle = uint32_t(rest);
}

// SIN and COS share the reduction. [octant_offset] is 2 for COS. Inlined
// into both and into their function handlers.
[[gnu::always_inline]] inline Packed sine(Packed v, unsigned octant_offset)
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
    // From exponent 65 up, the square and the product with the sine
    // polynomial (near 1) are in range.
    bool in_range = r.exponent >= 65;
    Unpacked square = in_range ? real::multiply_in_range(r, r) : real::multiply(r, r);
    // Octants 0 and 3 (mod 4) take the sine polynomial, 1 and 2 the cosine.
    Unpacked result;
    if (((octant + 1) & 2) == 0) {
        Unpacked p = real::horner_registers<SINE_TABLE>(square);
        result = in_range ? real::multiply_in_range(r, p) : real::multiply(r, p);
    } else {
        result = real::horner_registers<COSINE_TABLE>(square);
    }
    // The polynomials and r are positive here, so the sign is the octant's:
    // octants 4 to 7 negate; zero (mantissa 0) stays as it is.
    result.sign = (octant << 29) & result.mantissa & MANTISSA_TOP;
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

namespace {

[[gnu::always_inline]] inline Packed sqr_value(Packed v)
{
    Unpacked x = real::unpack_number(v);
    if (real::is_zero(x))
        return 0;
    if (x.sign)
        raise(Error::NegativeRoot);
    // Make the binary exponent even, moving its odd bit into the mantissa,
    // so the root of the mantissa (1 to 4, scaled by 2^62) is 32 bits. The
    // bias 128 is even, so the biased exponent tells the parity, and the
    // root's exponent is (x.exponent - 128 - odd) / 2 + 128.
    int odd = x.exponent & 1;
    uint32_t mantissa = x.mantissa;
    int exponent = (x.exponent >> 1) + 64;
    // The double square root of m, the mantissa scaled by 2^(31 + odd)
    // (exact as a double: at most 33 significant bits), is correctly
    // rounded; it lies from 2^31 to below 2^32 - 1/2.
    double d = processor::square_root(unsigned_double(mantissa) * ROOT_SCALE[odd]);
    // The root mantissa with the bit after the last rounded in is the
    // integer nearest to the exact root s of the scaled mantissa, which is
    // never a half (its square is an integer). d lies within 2^-22 of s, so
    // its nearest integer is s's wherever it is not within 2^-22 of a half;
    // nearest_integer() declines within 2^-20.
    uint32_t root;
    if (processor::nearest_integer(d, root)) [[likely]] {
        root += MANTISSA_TOP;
    } else {
        uint64_t m = uint64_t(mantissa) << (31 + odd);
        // The truncation of d is the root or one above it.
        root = uint32_t(int32_t(d - 2147483648.0)) + MANTISSA_TOP;
        uint64_t square = uint64_t(root) * root;
        if (square > m) {
            square -= 2 * uint64_t(root) - 1;
            --root;
        }
        // The next bit of the root is 1 when (2*root + 1)^2 <= 4m, that is
        // when m - root^2 > root.
        root += uint32_t(m - square > root);
    }
    if (root == 0) [[unlikely]] {
        root = MANTISSA_TOP;
        ++exponent;
    }
    return real::make(root & ~MANTISSA_TOP, uint32_t(exponent));
}

}

Packed sqr_packed(Packed v)
{
    return sqr_value(v);
}

namespace {

[[gnu::always_inline]] inline Packed ln_value(Packed v)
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
        // For m = 1 the quotient and the polynomial term are 0, and adding
        // 0 leaves the offset k ln 2 as it is.
        if (d == 0)
            return real::pack(ln_offset(k));
        int shift = __builtin_clz(d);
        numerator = { d << shift, 0x80 - shift, 0 };
        denominator = { (d >> 1) | MANTISSA_TOP | (m & 1), 0x81, 0 };
    }
    // The quotient's magnitude lies from 2^-33 to 0.18, so it, its square
    // and the products with them are in range.
    Unpacked z = real::divide_in_range(numerator, denominator);
    Unpacked result = real::multiply_in_range(z, real::horner_registers<LN_TABLE>(real::multiply_in_range(z, z)));
    // Adding k ln 2 = 0 leaves the term as it is. Otherwise the offset's
    // magnitude, 0.69 or more, has the larger exponent, as the term's is
    // below 0.35.
    if (k == 0)
        return real::pack(result);
    Unpacked offset = ln_offset(k);
    Unpacked sum;
    if (!real::add_to_larger(result, offset, sum)) [[unlikely]]
        sum = real::add(result, offset);
    return real::pack(sum);
}

}

Packed ln_packed(Packed v)
{
    return ln_value(v);
}

Packed log_packed(Packed x)
{
    return real::pack(real::multiply(real::unpack(ln_packed(x)), INVERSE_LN_10));
}

namespace {

[[gnu::always_inline]] inline Packed exp_value(Packed v)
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
    Unpacked result = real::horner_registers<EXP_TABLE>(r); // e^-r
    if (!negative)
        result = real::divide(ONE_UNPACKED, result);
    // The exponent moved by q, with the range rules of the arithmetic.
    int exponent = result.exponent + (negative ? -int(q) : int(q));
    if (exponent > 255) [[unlikely]]
        raise(Error::NumberTooBig);
    if (exponent < 1) [[unlikely]]
        return 0;
    // e^-r, from 0.5 to 1, and its reciprocal are positive.
    return real::make(result.mantissa & ~MANTISSA_TOP, uint32_t(exponent));
}

}

Packed exp_packed(Packed v)
{
    return exp_value(v);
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

namespace {

// The argument of a numeric function of one factor: a remembered number,
// alone or in brackets, is read at once; anything else, a string among
// them, goes to the full reader. The evaluator makes the room check before
// it reads the function token, and reading the argument so moves neither
// pointer, so it is not made again. Inlined into every handler, as the call
// and its register saves cost as much as the reading.
[[gnu::always_inline]] inline Packed numeric_argument(uint8_t const*& p)
{
    uint8_t const* q = p;
    uint32_t low, high;
    if (*q == '(') {
        ++q;
        if (read_remembered_parts(q, low, high, false) && high < 0x100 && *q == ')') [[likely]] {
            p = q + 1;
            return uint64_t(high) << 32 | low;
        }
        q = p;
    } else if (read_remembered_parts(q, low, high, false) && high < 0x100) {
        p = q;
        return uint64_t(high) << 32 | low;
    }
    Packed x = eval_factor_packed(p);
    if ((x >> 32) >= 0x100) [[unlikely]]
        raise(Error::TypeMismatch);
    return x;
}

}

// The handlers. SQR, LN, EXP, SIN and COS have their function inlined, which
// saves a second entry and exit per call.
Packed abs_function(uint8_t const*& p)
{
    return pack_number(abs_number(packed_number(numeric_argument(p))));
}

Packed sgn_function(uint8_t const*& p)
{
    return pack_number(sgn_number(packed_number(numeric_argument(p))));
}

Packed int_function(uint8_t const*& p)
{
    return pack_number(int_number(packed_number(numeric_argument(p))));
}

Packed sqr_function(uint8_t const*& p)
{
    return sqr_value(numeric_argument(p));
}

Packed ln_function(uint8_t const*& p)
{
    return ln_value(numeric_argument(p));
}

Packed exp_function(uint8_t const*& p)
{
    return exp_value(numeric_argument(p));
}

Packed sin_function(uint8_t const*& p)
{
    return sine(numeric_argument(p), 0);
}

Packed cos_function(uint8_t const*& p)
{
    return sine(numeric_argument(p), 2);
}

#define ZUB_PACKED_HANDLER(name) \
    Packed name##_function(uint8_t const*& p) { return name##_packed(numeric_argument(p)); }
ZUB_PACKED_HANDLER(deg)
ZUB_PACKED_HANDLER(rad)
ZUB_PACKED_HANDLER(log)
ZUB_PACKED_HANDLER(tan)
ZUB_PACKED_HANDLER(atn)
ZUB_PACKED_HANDLER(asn)
ZUB_PACKED_HANDLER(acs)
#undef ZUB_PACKED_HANDLER

}
