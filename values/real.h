#pragma once
// The real-form arithmetic on packed Numbers: addition, multiplication and
// comparison of operands that are real form or integer 0, with the rounding
// rule of values/number.h. They are inline so that the evaluator's
// operators and the polynomials of the math functions run them without a
// call per operation; values/number.h wraps them into the full operations
// with their integer paths.

#include "engine/errors.h"
#include "values/number.h"

#include <cstdint>

namespace zub::real {

inline uint32_t mantissa_of(Packed v)
{
    return uint32_t(v);
}

inline uint32_t exponent_of(Packed v)
{
    return uint32_t(v >> 32);
}

constexpr Packed make(uint32_t mantissa, uint32_t exponent)
{
    return uint64_t(exponent) << 32 | mantissa;
}

// Packs the restored mantissa [mantissa] (bit 31 set) with [exponent] and
// the sign [negative].
inline Packed pack(bool negative, int exponent, uint32_t mantissa)
{
    return make((mantissa & ~MANTISSA_TOP) | uint32_t(negative) << 31, uint32_t(exponent));
}

// The result of an exponent outside 1..255: "Number too big" above, integer
// 0 below.
[[gnu::cold]] Packed out_of_range(int exponent);

// Rounds the restored [mantissa] with the 32 bits below it in [guard] and
// packs the result: above half rounds up, exactly half sets the lowest bit.
// "Number too big" above exponent 255, integer 0 below 1.
//
// The guard word is as good as random, so the rounding is done without
// branches on it: a mispredicted branch costs more than the arithmetic.
[[gnu::always_inline]] inline Packed round_pack(bool negative, int exponent, uint32_t mantissa, uint32_t guard)
{
    uint32_t up = guard > MANTISSA_TOP;
    uint32_t rounded = (mantissa | uint32_t(guard == MANTISSA_TOP)) + up;
    if (rounded < up) [[unlikely]] {
        // The increment carried out of the top: 1.0 of the next exponent.
        rounded = MANTISSA_TOP;
        ++exponent;
    }
    if (uint32_t(exponent - 1) > 254) [[unlikely]]
        return out_of_range(exponent);
    return pack(negative, exponent, rounded);
}

// Shifts the 64-bit magnitude [bits] left until bit 63 is set, lowering
// [exponent], then rounds its low word into the high one: the value is
// bits / 2^63 * 2^(exponent - 128). Integer 0 for zero bits or an exponent
// below 1.
[[gnu::always_inline]] inline Packed normalise(bool negative, int exponent, uint64_t bits)
{
    if (bits == 0)
        return 0;
    int shift = __builtin_clzll(bits);
    bits <<= shift;
    exponent -= shift;
    if (exponent < 1)
        return 0;
    return round_pack(negative, exponent, uint32_t(bits >> 32), uint32_t(bits));
}

// The real form of the integer-form [v], exactly; integer 0 stays 0.
inline Packed from_integer(Packed v)
{
    int32_t value = int32_t(mantissa_of(v));
    if (value == 0)
        return 0;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    int shift = __builtin_clz(magnitude);
    return make(((magnitude << shift) & ~MANTISSA_TOP) | (uint32_t(value) & MANTISSA_TOP),
        uint32_t(INTEGER_EXPONENT - shift));
}

// [v] in real form, or integer 0.
inline Packed form(Packed v)
{
    return exponent_of(v) == 0 ? from_integer(v) : v;
}

// [a] + [b], each real form or integer 0; [flip] (MANTISSA_TOP or 0)
// inverts the sign of [b] first, for subtraction.
[[gnu::always_inline]] inline Packed add(Packed a, Packed b, uint32_t flip = 0)
{
    if (exponent_of(b) == 0)
        return a;
    b ^= flip;
    if (exponent_of(a) == 0)
        return b;

    uint32_t am = mantissa_of(a), bm = mantissa_of(b);
    uint32_t ae = exponent_of(a), be = exponent_of(b);
    // Put the larger magnitude in [a]: with different exponents that is also
    // the one that is not shifted.
    if (ae < be || (ae == be && (am << 1) < (bm << 1))) {
        uint32_t t = am;
        am = bm;
        bm = t;
        t = ae;
        ae = be;
        be = t;
    }
    bool negative = int32_t(am) < 0;
    int exponent = int(ae);
    unsigned shift = ae - be;
    uint32_t large = am | MANTISSA_TOP;
    uint32_t small = bm | MANTISSA_TOP;
    // The smaller operand aligned, the bits shifted out of it forming the
    // guard word; bits shifted beyond the guard word are lost.
    uint32_t guard;
    if (shift == 0) {
        guard = 0;
    } else if (shift < 32) {
        guard = small << (32 - shift);
        small >>= shift;
    } else {
        guard = shift < 64 ? small >> (shift - 32) : 0;
        small = 0;
    }

    if ((am ^ bm) < MANTISSA_TOP) {
        uint32_t sum = large + small;
        if (sum < large) {
            // Carry out: one place right, exponent up.
            guard = (guard >> 1) | (sum << 31);
            sum = (sum >> 1) | MANTISSA_TOP;
            ++exponent;
        }
        return round_pack(negative, exponent, sum, guard);
    }
    // (large:0) - (small:guard), then normalised left.
    uint32_t low = 0u - guard;
    uint32_t high = large - small - (guard != 0);
    if (high & MANTISSA_TOP) [[likely]]
        return round_pack(negative, exponent, high, low);
    return normalise(negative, exponent, (uint64_t(high) << 32) | low);
}

[[gnu::always_inline]] inline Packed subtract(Packed a, Packed b)
{
    return add(a, b, MANTISSA_TOP);
}

// [a] * [b], each real form or integer 0.
[[gnu::always_inline]] inline Packed multiply(Packed a, Packed b)
{
    if (exponent_of(a) == 0 || exponent_of(b) == 0)
        return 0;
    uint32_t am = mantissa_of(a), bm = mantissa_of(b);
    bool negative = (am ^ bm) >= MANTISSA_TOP;
    uint64_t product = uint64_t(am | MANTISSA_TOP) * (bm | MANTISSA_TOP);
    // A product below 2^63 is doubled, else the exponent goes up: without a
    // branch, as either is as likely.
    uint32_t top = uint32_t(product >> 63);
    product += product & (uint64_t(top) - 1);
    int exponent = int(exponent_of(a) + exponent_of(b)) - 128 + int(top);
    return round_pack(negative, exponent, uint32_t(product >> 32), uint32_t(product));
}

// [a] / [b], each real form or integer 0; "Division by zero" for a zero [b].
Packed divide(Packed a, Packed b);

// The order of [a] and [b], each real form or integer 0: negative, 0 or
// positive. Equality is equality of the bits.
inline int compare(Packed a, Packed b)
{
    if (a == b)
        return 0;
    uint32_t am = mantissa_of(a), bm = mantissa_of(b);
    bool a_negative = int32_t(am) < 0;
    if (a_negative != (int32_t(bm) < 0))
        return a_negative ? -1 : 1;
    // Same sign: exponent, then mantissa; integer 0 has exponent 0, the
    // smallest. Negative values compare the other way round.
    uint32_t ae = exponent_of(a), be = exponent_of(b);
    bool a_larger = ae != be ? ae > be : (am << 1) > (bm << 1);
    return a_larger != a_negative ? 1 : -1;
}

}
