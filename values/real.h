#pragma once
// The real-form arithmetic, in two shapes that share one rounding rule (that
// of values/number.h):
//
// - on packed Numbers, operands that are real form or integer 0: add,
//   multiply, divide and compare, for the evaluator's operators;
// - on the register form Unpacked (sign, exponent and restored mantissa
//   apart), for the math functions, which keep a value in that form across
//   a whole reduction or polynomial instead of packing it after every step,
//   and evaluate their polynomials on a fast path without range checks.
//
// They are inline so that the evaluator and the polynomials run them without
// a call per operation; values/number.h wraps them into the full operations
// with their integer paths. The checked register-form operations are
// constexpr, so that tables of products are computed by the very code that
// computes them at run time; the processor-specific steps they take from
// values/processor.h fall back to their plain C++ form there.

#include "core/errors.h"
#include "values/number.h"
#include "values/processor.h"

#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace zub::real {

inline constexpr uint32_t mantissa_of(Packed v)
{
    return uint32_t(v);
}

inline constexpr uint32_t exponent_of(Packed v)
{
    return uint32_t(v >> 32);
}

constexpr Packed make(uint32_t mantissa, uint32_t exponent)
{
    return uint64_t(exponent) << 32 | mantissa;
}

// Packs the restored mantissa [mantissa] (bit 31 set) with [exponent] and
// the sign [negative].
inline constexpr Packed pack(bool negative, int exponent, uint32_t mantissa)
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
inline constexpr Packed from_integer(Packed v)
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
inline constexpr Packed form(Packed v)
{
    return exponent_of(v) == 0 ? from_integer(v) : v;
}

// A real in registers: the restored [mantissa] (bit 31 set), the biased
// [exponent] (1..255) and the [sign] (MANTISSA_TOP when negative, else 0).
// Zero is ZERO: mantissa 0 and an exponent so far below the range that a
// product with it underflows and a sum with it shifts it out entirely, so
// the operations need no test for it; every operation that underflows
// returns ZERO itself.
struct Unpacked {
    uint32_t mantissa;
    int exponent;
    uint32_t sign;
};

constexpr int ZERO_EXPONENT = -256;
constexpr Unpacked ZERO = { 0, ZERO_EXPONENT, 0 };

inline constexpr bool is_zero(Unpacked u)
{
    return u.exponent < 1;
}

// The register form of [v], real form or integer 0.
inline constexpr Unpacked unpack(Packed v)
{
    if (exponent_of(v) == 0)
        return ZERO;
    return { mantissa_of(v) | MANTISSA_TOP, int(exponent_of(v)), mantissa_of(v) & MANTISSA_TOP };
}

// The register form of a Number of either form.
inline constexpr Unpacked unpack_number(Packed v)
{
    if (exponent_of(v) != 0) [[likely]]
        return { mantissa_of(v) | MANTISSA_TOP, int(exponent_of(v)), mantissa_of(v) & MANTISSA_TOP };
    int32_t value = int32_t(mantissa_of(v));
    if (value == 0)
        return ZERO;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    // The index of the top bit, so that the exponent is one addition.
    int top = 31 ^ __builtin_clz(magnitude);
    return { magnitude << (31 ^ top), INTEGER_EXPONENT - 31 + top, uint32_t(value) & MANTISSA_TOP };
}

// [u] packed; ZERO packs to integer 0 (its exponent's low byte is 0).
inline constexpr Packed pack(Unpacked u)
{
    return make((u.mantissa & ~MANTISSA_TOP) | u.sign, uint32_t(u.exponent) & 0xFF);
}

// The result of an exponent outside 1..255 in register form: "Number too
// big" above, ZERO below.
[[gnu::cold]] Unpacked out_of_range_unpacked(int exponent);

// [mantissa] rounded on [guard] as round_pack does it, the lowest bit set
// on an exact half, else one added above half; [carried] when the increment
// carried out of the top, which leaves exactly 0.
[[gnu::always_inline]] inline constexpr uint32_t rounded_mantissa(uint32_t mantissa, uint32_t guard, bool& carried)
{
    return processor::rounded_mantissa(mantissa, guard, carried);
}

// Rounds as round_pack does, to the register form.
[[gnu::always_inline]] inline constexpr Unpacked round(uint32_t sign, int exponent, uint32_t mantissa, uint32_t guard)
{
    bool carried;
    uint32_t rounded = rounded_mantissa(mantissa, guard, carried);
    if (carried) [[unlikely]] {
        rounded = MANTISSA_TOP;
        ++exponent;
    }
    if (uint32_t(exponent - 1) > 254) [[unlikely]]
        return out_of_range_unpacked(exponent);
    return { rounded, exponent, sign };
}

// Normalises and rounds as normalise does, to the register form.
[[gnu::always_inline]] inline constexpr Unpacked normalise_unpacked(uint32_t sign, int exponent, uint64_t bits)
{
    if (bits == 0)
        return ZERO;
    int shift = __builtin_clzll(bits);
    bits <<= shift;
    exponent -= shift;
    if (exponent < 1)
        return ZERO;
    return round(sign, exponent, uint32_t(bits >> 32), uint32_t(bits));
}

// Normalises and rounds as normalise_unpacked does, the 64 bits given as
// [high]:[low] and most likely with bits in [high].
[[gnu::always_inline]] inline Unpacked normalise_pair(uint32_t sign, int exponent, uint32_t high, uint32_t low)
{
    if (high == 0) [[unlikely]]
        return normalise_unpacked(sign, exponent, low);
    unsigned count = unsigned(__builtin_clz(high));
    uint64_t bits = ((uint64_t(high) << 32) | low) << count;
    high = uint32_t(bits >> 32);
    low = uint32_t(bits);
    exponent -= int(count);
    if (exponent < 1) [[unlikely]]
        return ZERO;
    return round(sign, exponent, high, low);
}

// [condition] ? [a] : [b] without a branch, for a condition that is as good
// as random.
inline uint64_t select(bool condition, uint64_t a, uint64_t b)
{
    return condition ? a : b;
}

// -[u].
inline constexpr Unpacked negate(Unpacked u)
{
    return { u.mantissa, u.exponent, u.sign ^ MANTISSA_TOP };
}

// [small] shifted right by [count] (0..31), the bits shifted out into the
// top of [guard] (0 for a count of 0).
[[gnu::always_inline]] inline constexpr void align(uint32_t& small, uint32_t& guard, uint32_t count)
{
    guard = count ? small << (32 - count) : 0;
    small >>= count;
}

// (large:0) - (small:guard) as [high]:[low].
[[gnu::always_inline]] inline constexpr void subtract_aligned(uint32_t large, uint32_t small, uint32_t guard, uint32_t& high, uint32_t& low)
{
    processor::subtract_aligned(large, small, guard, high, low);
}

// [a] + [b]: the smaller magnitude is aligned to the larger, the bits shifted
// out forming the guard word (bits beyond it are lost); equal signs add, with
// a carry moving the sum one place right; different signs subtract the
// smaller from the larger, the result normalised left with the guard word
// shifting in.
[[gnu::always_inline]] inline constexpr Unpacked add(Unpacked a, Unpacked b)
{
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.mantissa < b.mantissa))
        std::swap(a, b);
    uint32_t shift = uint32_t(a.exponent - b.exponent);
    uint32_t small = b.mantissa;
    uint32_t guard;
    if (shift < 32) [[likely]] {
        align(small, guard, shift);
    } else {
        guard = shift < 64 ? small >> (shift - 32) : 0;
        small = 0;
    }
    if (a.sign == b.sign) {
        uint32_t sum = a.mantissa + small;
        int exponent = a.exponent;
        if (sum < small) {
            // Carry out: one place right, exponent up.
            guard = (guard >> 1) | (sum << 31);
            sum = (sum >> 1) | MANTISSA_TOP;
            ++exponent;
        }
        return round(a.sign, exponent, sum, guard);
    }
    uint32_t high, low;
    subtract_aligned(a.mantissa, small, guard, high, low);
    if (high & MANTISSA_TOP) [[likely]]
        return round(a.sign, a.exponent, high, low);
    return normalise_unpacked(a.sign, a.exponent, (uint64_t(high) << 32) | low);
}

// The 64-bit product of the mantissas [a] and [b] as [high]:[low], doubled
// when it is below 2^63, which [below] (1 or 0) tells. Without a branch, as
// either case is as likely.
struct Product {
    uint32_t high;
    uint32_t low;
    uint32_t below;
};

[[gnu::always_inline]] inline constexpr Product normalised_product(uint32_t a, uint32_t b)
{
    uint64_t product = uint64_t(a) * b;
    uint32_t below = uint32_t(~product >> 63);
    product <<= below;
    return { uint32_t(product >> 32), uint32_t(product), below };
}

// [a] * [b]: the 64-bit product of the mantissas, doubled when below 2^63
// (else the exponent goes up), rounded on its low word.
[[gnu::always_inline]] inline constexpr Unpacked multiply(Unpacked a, Unpacked b)
{
    Product p = normalised_product(a.mantissa, b.mantissa);
    return round(a.sign ^ b.sign, a.exponent + b.exponent - 127 - int(p.below), p.high, p.low);
}

// Divides the 64-bit [high]:[low] by [divisor] where high < divisor, so the
// quotient fits 32 bits.
inline uint32_t divide_wide(uint32_t high, uint32_t low, uint32_t divisor, uint32_t& remainder)
{
    return processor::divide_wide(high, low, divisor, remainder);
}

// [a] / [b] for a non-zero [a] and [b] whose quotient is known to be in
// range: the quotient of the mantissas developed until its top bit is set
// (32 bits, or 33 with a leading 0 when the dividend's mantissa is the
// smaller), rounded on the remainder against half the divisor.
[[gnu::always_inline]] inline Unpacked divide_in_range(Unpacked a, Unpacked b)
{
    int exponent = a.exponent - b.exponent + 128;
    uint32_t quotient, remainder;
    if (a.mantissa >= b.mantissa) {
        quotient = divide_wide(a.mantissa >> 1, a.mantissa << 31, b.mantissa, remainder);
    } else {
        quotient = divide_wide(a.mantissa, 0, b.mantissa, remainder);
        --exponent;
    }
    // Twice the remainder against the divisor, without losing its top bit:
    // remainder > divisor - remainder is twice the remainder > divisor.
    uint32_t rest = b.mantissa - remainder;
    uint32_t up = remainder > rest;
    quotient = (quotient | uint32_t(remainder == rest)) + up;
    if (quotient < up) {
        quotient = MANTISSA_TOP;
        ++exponent;
    }
    return { quotient, exponent, a.sign ^ b.sign };
}

// [a] / [b] for a non-zero [b], as divide_in_range() does it, with the range
// rules of round().
[[gnu::always_inline]] inline Unpacked divide(Unpacked a, Unpacked b)
{
    if (is_zero(a))
        return ZERO;
    Unpacked q = divide_in_range(a, b);
    if (uint32_t(q.exponent - 1) > 254) [[unlikely]]
        return out_of_range_unpacked(q.exponent);
    return q;
}

// Horner's rule on [table] (c0..cn) in [z]: r = c0*z, then r = (r + ci)*z for
// the middle coefficients, then r + cn for the last. Unrolled, so that every
// coefficient is a constant of the code.
template<size_t N, size_t... I>
[[gnu::always_inline]] inline constexpr Unpacked horner_steps(Unpacked const (&table)[N], Unpacked z, std::index_sequence<I...>)
{
    Unpacked r = multiply(table[0], z);
    ((r = multiply(add(r, table[I + 1]), z)), ...);
    return add(r, table[N - 1]);
}

template<size_t N>
[[gnu::always_inline]] inline constexpr Unpacked horner_checked(Unpacked const (&table)[N], Unpacked z)
{
    return horner_steps(table, z, std::make_index_sequence<N - 2>());
}

// The polynomials are evaluated on a fast path without the range checks:
//
// - each sum r + c is done by add_to_larger(), which checks that the
//   coefficient c's exponent is 1 to 31 above r's and that a difference
//   loses at most one place, so that the sum's exponent lies from one below
//   to two above c's;
// - with z's exponent in a range given by the table's coefficients, that
//   keeps every product and sum within the exponent range, so the products
//   are done by multiply_in_range() without checks.
//
// Where a check fails, or z is out of that range, the whole polynomial is
// evaluated again by horner_checked(), the same operations with every check;
// the fast path gives the same bits wherever it completes.

// Rounds as round() does, for an [exponent] that is known to be in range.
[[gnu::always_inline]] inline Unpacked round_in_range(uint32_t sign, int exponent, uint32_t mantissa, uint32_t guard)
{
    bool carried;
    uint32_t rounded = rounded_mantissa(mantissa, guard, carried);
    if (carried) [[unlikely]] {
        rounded = MANTISSA_TOP;
        ++exponent;
    }
    return { rounded, exponent, sign };
}

// [a] * [b] as multiply() does it, for operands whose product is known to
// be in range.
[[gnu::always_inline]] inline Unpacked multiply_in_range(Unpacked a, Unpacked b)
{
    int exponent = a.exponent + b.exponent - 127;
    uint32_t mantissa = processor::product_in_range(a.mantissa, b.mantissa, exponent);
    return { mantissa, exponent, a.sign ^ b.sign };
}

// [r] + [c] as add() does it, when [c]'s exponent is 1 to 31 above [r]'s and
// a difference loses at most one place; false where that does not hold.
// [c] is a constant of the code, which makes the exponent tests and the
// shift counts single instructions.
[[gnu::always_inline]] inline bool add_to_larger(Unpacked r, Unpacked c, Unpacked& sum)
{
    if (uint32_t(r.exponent - (c.exponent - 31)) > 30) [[unlikely]]
        return false;
    uint32_t shift = uint32_t(c.exponent - r.exponent);
    // The shift is 1 to 31, so the guard word is the mantissa shifted left
    // by 32 - shift.
    uint32_t small = r.mantissa >> shift, guard = r.mantissa << (32 - shift);
    if (r.sign == c.sign) {
        uint32_t total = c.mantissa + small;
        int exponent = c.exponent;
        if (total < small) [[unlikely]] {
            guard = (guard >> 1) | (total << 31);
            total = (total >> 1) | MANTISSA_TOP;
            ++exponent;
        }
        sum = round_in_range(c.sign, exponent, total, guard);
        return true;
    }
    uint32_t high, low;
    subtract_aligned(c.mantissa, small, guard, high, low);
    if (high < 0x40000000u) [[unlikely]]
        return false;
    // One place left when the top bit went. A branch: at each coefficient
    // it goes the same way nearly always.
    int exponent = c.exponent;
    if (!(high & MANTISSA_TOP)) {
        high = (high << 1) | (low >> 31);
        low <<= 1;
        --exponent;
    }
    sum = round_in_range(c.sign, exponent, high, low);
    return true;
}

// The smallest and the largest exponent of [table]'s coefficients.
template<size_t N>
constexpr int smallest_exponent(Unpacked const (&table)[N])
{
    int smallest = 255;
    for (Unpacked c : table)
        smallest = c.exponent < smallest ? c.exponent : smallest;
    return smallest;
}

template<size_t N>
constexpr int largest_exponent(Unpacked const (&table)[N])
{
    int largest = 0;
    for (Unpacked c : table)
        largest = c.exponent > largest ? c.exponent : largest;
    return largest;
}

template<size_t N, size_t... I>
[[gnu::always_inline]] inline bool horner_fast(Unpacked const (&table)[N], Unpacked z, Unpacked& r, std::index_sequence<I...>)
{
    r = multiply_in_range(table[0], z);
    return ((add_to_larger(r, table[I + 1], r) && ((r = multiply_in_range(r, z)), true)) && ...)
        && add_to_larger(r, table[N - 1], r);
}

// Horner's rule as horner_checked() does it, on the fast path where [z]'s
// exponent allows it: with a partial sum's exponent from one below to two
// above its coefficient's, a product with z (below 2) stays in range when
// z's exponent is at least [lowest], 131 minus the smallest coefficient
// exponent, and the largest is at most 250.
template<size_t N>
[[gnu::always_inline]] inline Unpacked horner_from(Unpacked const (&table)[N], Unpacked z, int lowest)
{
    Unpacked r;
    if (z.exponent >= lowest && z.exponent <= 129 && horner_fast(table, z, r, std::make_index_sequence<N - 2>()))
        [[likely]] return r;
    return horner_checked(table, z);
}

template<size_t N>
constexpr int lowest_fast_exponent(Unpacked const (&table)[N])
{
    return 131 - smallest_exponent(table);
}

template<size_t N>
constexpr bool fits_fast_path(Unpacked const (&table)[N])
{
    return lowest_fast_exponent(table) >= 1 && largest_exponent(table) <= 250;
}

template<auto const& table>
[[gnu::always_inline]] inline Unpacked horner(Unpacked z)
{
    static_assert(fits_fast_path(table));
    return horner_from(table, z, lowest_fast_exponent(table));
}

// The math functions evaluate their polynomials on a non-negative z, and
// their tables either alternate in sign (every sum a difference) or keep one
// sign (every sum an addition). Then each partial sum takes the sign of its
// coefficient, and for z's exponent in a range computed from the table every
// shift count lies from 1 to 31 and every exponent in range, so on x86-64
// horner_registers() evaluates the polynomial as one assembler sequence
// (processor::polynomial_sequence()) with z's mantissa and 127 - z's
// exponent in registers; elsewhere it takes horner(). The exponents are not
// kept at all, only the shift count to the next coefficient: the difference
// of the coefficient exponents, plus 127 - z's exponent, plus one when the
// product was doubled, less the partial sum's offset from its coefficient's
// exponent (-1 to 1).
//
// Each step rounds as round() does. A difference is rounded as it is
// formed: with the aligned partial result split into the part above the
// coefficient's last place and the guard word below it, the difference less
// one when the guard word's top bit is set is the rounded difference
// wherever it keeps its top bit (the borrow of a non-zero guard word and the
// rounding up of a guard word below half cancel), and the shift that aligns
// the partial result leaves that bit in the carry flag. Only the exact half,
// which sets the lowest bit, needs the guard word. A difference that may
// have lost its top bit is formed again exactly and moved one place left.
//
// The exact half of a difference or a sum is taken without a branch: with a
// small shift count it is common. The exact half of a product, and the carry
// out of the top in a rounding, are branches, as they are rare. A product
// that carries, and a difference that loses more than one place (possible
// only where the shift count can be 1), leave the sequence for horner().
struct PolynomialPlan {
    bool valid;
    bool alternating;
    int size;
    int lowest;  // z exponents lowest..highest take the sequence
    int highest;
    uint32_t mantissa[8];
    // Per coefficient: the next coefficient's exponent less this one's, plus
    // 256 when the difference at this coefficient needs the check that it
    // lost at most one place, plus 512 for a last coefficient that is a power
    // of two in an alternating table.
    int step[8];
    int last_exponent;
};

template<size_t N>
constexpr PolynomialPlan plan_polynomial(Unpacked const (&table)[N])
{
    PolynomialPlan plan {};
    plan.size = int(N);
    plan.valid = N >= 2 && N <= 8;
    bool alternating = true, same = true;
    for (size_t i = 1; i < N; ++i) {
        alternating = alternating && table[i].sign != table[i - 1].sign;
        same = same && table[i].sign == table[i - 1].sign;
        // The shift counts need the exponents to rise or stay.
        plan.valid = plan.valid && table[i].exponent >= table[i - 1].exponent;
    }
    plan.valid = plan.valid && (alternating || same);
    plan.alternating = alternating;
    // A partial sum's exponent lies this far from its coefficient's: a
    // difference is smaller than the coefficient, but may lose a place; a
    // sum may carry one place up. The first product is of the coefficient
    // itself.
    int const least = alternating ? -1 : 0, most = alternating ? 0 : 1;
    int lowest = 1, highest = 255;
    for (size_t i = 0; i + 1 < N; ++i) {
        int offset_least = i == 0 ? 0 : least, offset_most = i == 0 ? 0 : most;
        int gap = table[i + 1].exponent - table[i].exponent;
        // The product's exponent is the sum's + z's - 127 - (0 or 1), and
        // within 1..255; the next shift count is the next coefficient's
        // exponent less the product's, within 1..31.
        int low = 129 - table[i].exponent - offset_least;
        int high = 382 - table[i].exponent - offset_most;
        int shift_low = gap - offset_least + 97;
        int shift_high = gap - offset_most + 126;
        lowest = low > lowest ? low : lowest;
        lowest = shift_low > lowest ? shift_low : lowest;
        highest = high < highest ? high : highest;
        highest = shift_high < highest ? shift_high : highest;
    }
    plan.lowest = lowest;
    plan.highest = highest;
    plan.valid = plan.valid && lowest <= highest;
    for (size_t i = 0; i < N; ++i) {
        plan.mantissa[i] = table[i].mantissa;
        if (i + 1 < N)
            plan.step[i] = table[i + 1].exponent - table[i].exponent;
        // The smallest shift count at coefficient i: below 2, a difference
        // may lose more than one place.
        if (i > 0 && alternating) {
            int offset_most = i == 1 ? 0 : most;
            int gap = table[i].exponent - table[i - 1].exponent;
            if (gap - offset_most - highest + 127 < 2)
                plan.step[i] += 256;
        }
    }
    // A last coefficient that is a power of two: the difference always
    // loses its top bit.
    if (alternating && table[N - 1].mantissa == MANTISSA_TOP)
        plan.step[N - 1] += 512;
    plan.last_exponent = table[N - 1].exponent;
    return plan;
}

// horner() out of line, for the rare arguments that horner_registers()
// leaves: it keeps the checked evaluation out of the functions' code.
template<auto const& table>
[[gnu::noinline, gnu::cold]] Unpacked horner_out_of_line(uint32_t mantissa, int exponent)
{
    return horner<table>(Unpacked { mantissa, exponent, 0 });
}

// Horner's rule on [table] in [z] as horner_checked() does it, for a
// non-negative [z] (a square, or a remainder).
template<auto const& table>
[[gnu::always_inline]] inline Unpacked horner_registers(Unpacked z)
{
    static constexpr PolynomialPlan plan = plan_polynomial(table);
    static_assert(plan.valid);
    if (uint32_t(z.exponent - plan.lowest) > uint32_t(plan.highest - plan.lowest)) [[unlikely]]
        return horner_out_of_line<table>(z.mantissa, z.exponent);
#if ZUB_X86_64
    uint32_t mantissa;
    int exponent;
    if (!processor::polynomial_sequence<plan>(z.mantissa, 127 - z.exponent, mantissa, exponent)) [[unlikely]]
        return horner_out_of_line<table>(z.mantissa, z.exponent);
    return { mantissa, exponent, table[plan.size - 1].sign };
#else
    return horner<table>(z);
#endif
}

// The packed operations below take the common case straight through in
// 64-bit integer code: both operands real, the result's exponent known to
// be in 2..254 before rounding. They hand anything else to the register-form
// operations above, out of line, which give the same bits for every case.

// The out-of-line forms: [a] and [b] real form or integer 0, as the
// operations below take them.
[[gnu::noinline]] Packed add_checked(Packed a, Packed b);
[[gnu::noinline]] Packed multiply_checked(Packed a, Packed b);
[[gnu::noinline]] Packed divide_checked(Packed a, Packed b);

// Whether [a] and [b] are both real form (neither has exponent 0): the
// exponent less one is all ones for exponent 0 and below 255 for any other,
// so the two together pass 255 only when one of them is 0.
[[gnu::always_inline]] inline bool both_real(Packed a, Packed b)
{
    return ((exponent_of(a) - 1) | (exponent_of(b) - 1)) <= 255;
}

// [v], the exponent less one at bit 31 and the mantissa with its top bit
// added on, rounded on [guard] as round_pack() does and packed with [sign]
// (MANTISSA_TOP or 0). The top bit of the mantissa carries the exponent up
// to its value, and a rounding that carries out of the mantissa moves it up
// once more by itself; one addition then moves the exponent from bit 31 to
// its place at bit 32. An exact half is a branch: it is rare.
[[gnu::always_inline]] inline Packed round_pack_wide(uint64_t v, uint32_t guard, uint32_t sign)
{
    if (guard == MANTISSA_TOP) [[unlikely]]
        v |= 1;
    v = processor::add_above_half(v, guard);
    return (v + (v & ~uint64_t(MANTISSA_TOP - 1))) | sign;
}

// Rounds the 64-bit magnitude [bits] (bit 63 set) on its low word and packs
// it with [exponent] (1..254) and [sign].
[[gnu::always_inline]] inline Packed round_pack_bits(uint32_t sign, int exponent, uint64_t bits)
{
    return round_pack_wide((uint64_t(uint32_t(exponent - 1)) << 31) + (bits >> 32), uint32_t(bits), sign);
}

// Whether [exponent], before rounding, is one the straight path takes: a
// rounding that carries can then go no further than 255.
[[gnu::always_inline]] inline bool exponent_in_straight_range(int exponent)
{
    return uint32_t(exponent - 1) <= 253;
}

// [a] + [b], both real form; [flip] (MANTISSA_TOP or 0) inverts the sign of
// [b] first, for subtraction. As add() in register form: the smaller
// magnitude aligned to the larger with the 32 bits below it as the guard
// word, which is one 64-bit shift.
[[gnu::always_inline]] inline Packed add_reals(Packed a, Packed b, uint32_t flip = 0)
{
    b ^= flip;
    // With the sign bit clear, the packed forms order as the magnitudes do;
    // the smaller is then the other one, by exclusive or.
    constexpr uint64_t MAGNITUDE = ~uint64_t(MANTISSA_TOP);
    Packed large = processor::choose_below(a & MAGNITUDE, b & MAGNITUDE, b, a);
    Packed small = a ^ b ^ large;
    uint32_t shift = exponent_of(large) - exponent_of(small);
    // The mantissas with their top bits restored, in the high words.
    constexpr uint64_t TOP = uint64_t(1) << 63;
    uint64_t top = (large << 32) | TOP;
    uint64_t aligned = shift < 64 ? ((small << 32) | TOP) >> (shift & 63) : 0;
    // The sum and the difference of the magnitudes are both formed, and
    // the signs choose one without a branch: which one it is, and whether
    // the sum carries, are as good as random in a computation.
    uint64_t sum;
    uint64_t carry = __builtin_add_overflow(top, aligned, &sum);
    // Carry out: one place right, exponent up.
    sum = (sum >> carry) | (carry << 63);
    uint64_t difference = top - aligned;
    uint64_t count = uint64_t(__builtin_clzll(difference | 1));
    uint64_t signs = (a ^ b) & MANTISSA_TOP;
    // Opposite signs and equal magnitudes: exactly 0.
    if ((difference | (signs ^ MANTISSA_TOP)) == 0) [[unlikely]]
        return 0;
    uint64_t bits = processor::choose_zero(signs, sum, difference << count);
    int exponent = int(exponent_of(large)) + int(processor::choose_zero(signs, carry, 0 - count));
    if (!exponent_in_straight_range(exponent)) [[unlikely]]
        return add_checked(a, b);
    return round_pack_bits(mantissa_of(large) & MANTISSA_TOP, exponent, bits);
}

// [a] + [b], each real form or integer 0, with [flip] as add_reals().
[[gnu::always_inline]] inline Packed add(Packed a, Packed b, uint32_t flip = 0)
{
    if (exponent_of(b) == 0)
        return a;
    if (exponent_of(a) == 0)
        return b ^ flip;
    return add_reals(a, b, flip);
}

[[gnu::always_inline]] inline Packed subtract(Packed a, Packed b)
{
    return add(a, b, MANTISSA_TOP);
}

// [a] * [b], both real form: the 64-bit product of the mantissas, doubled
// when below 2^63 (else the exponent goes up), rounded on its low word.
[[gnu::always_inline]] inline Packed multiply_reals(Packed a, Packed b)
{
    uint64_t bits = uint64_t(mantissa_of(a) | MANTISSA_TOP) * (mantissa_of(b) | MANTISSA_TOP);
    // Doubled unless the top bit is set already, by a shift of 0 or 1: the
    // top bit is as good as random.
    uint32_t top = uint32_t(bits >> 63);
    bits <<= top ^ 1;
    int exponent = int(exponent_of(a) + exponent_of(b)) - 128 + int(top);
    if (!exponent_in_straight_range(exponent)) [[unlikely]]
        return multiply_checked(a, b);
    return round_pack_bits((mantissa_of(a) ^ mantissa_of(b)) & MANTISSA_TOP, exponent, bits);
}

// [a] * [b], each real form or integer 0.
[[gnu::always_inline]] inline Packed multiply(Packed a, Packed b)
{
    if (!both_real(a, b))
        return 0;
    return multiply_reals(a, b);
}

[[noreturn, gnu::cold]] void division_by_zero();

// [a] / [b], both real form. As divide_in_range(): the dividend's mantissa,
// a place lower when it is not the smaller, over the divisor's gives 32
// quotient bits with the top one set, rounded on the remainder against half
// the divisor.
[[gnu::always_inline]] inline Packed divide_reals(Packed a, Packed b)
{
    uint32_t ma = mantissa_of(a) | MANTISSA_TOP, mb = mantissa_of(b) | MANTISSA_TOP;
    uint32_t smaller = ma < mb;
    uint64_t dividend = uint64_t(ma) << (31 + smaller);
    int exponent = int(exponent_of(a)) - int(exponent_of(b)) + 128 - int(smaller);
    if (!exponent_in_straight_range(exponent)) [[unlikely]]
        return divide_checked(a, b);
    uint32_t remainder;
    uint32_t quotient = divide_wide(uint32_t(dividend >> 32), uint32_t(dividend), mb, remainder);
    // Twice the remainder against the divisor, without losing its top bit:
    // remainder > divisor - remainder is twice the remainder > divisor. As a
    // guard word: above half, exactly half or below.
    uint32_t rest = mb - remainder;
    uint32_t guard = remainder > rest ? MANTISSA_TOP + 1 : remainder == rest ? MANTISSA_TOP : 0;
    return round_pack_wide((uint64_t(uint32_t(exponent - 1)) << 31) + quotient, guard,
        (mantissa_of(a) ^ mantissa_of(b)) & MANTISSA_TOP);
}

// [a] / [b], each real form or integer 0; "Division by zero" for a zero [b].
[[gnu::always_inline]] inline Packed divide(Packed a, Packed b)
{
    if (exponent_of(b) == 0) [[unlikely]]
        division_by_zero();
    if (exponent_of(a) == 0)
        return 0;
    return divide_reals(a, b);
}

// A key that orders as the value of [v], real form or integer 0, does: the
// exponent above the mantissa's 31 magnitude bits, negated for a negative
// value. Integer 0 has key 0, and no two values share a key, so equal keys
// are equal bits.
[[gnu::always_inline]] inline int64_t order_key(Packed v)
{
    int64_t magnitude = int64_t(((v >> 1) & ~uint64_t(0x7FFFFFFF)) | (v & 0x7FFFFFFF));
    int64_t negative = int64_t(int32_t(mantissa_of(v))) >> 63;
    return (magnitude ^ negative) - negative;
}

// The order of [a] and [b], each real form or integer 0: negative, 0 or
// positive, without a branch on the values.
[[gnu::always_inline]] inline int compare(Packed a, Packed b)
{
    int64_t x = order_key(a), y = order_key(b);
    return (x > y) - (x < y);
}

// compare() in register form, where an operand of either form is compared
// without being packed as a real first.
inline constexpr int compare(Unpacked a, Unpacked b)
{
    if (a.sign != b.sign)
        return a.sign ? -1 : 1;
    if (a.exponent == b.exponent && a.mantissa == b.mantissa)
        return 0;
    // Same sign: exponent, then mantissa; ZERO has the smallest exponent.
    // Negative values compare the other way round.
    bool a_larger = a.exponent != b.exponent ? a.exponent > b.exponent : a.mantissa > b.mantissa;
    return a_larger != (a.sign != 0) ? 1 : -1;
}

}
