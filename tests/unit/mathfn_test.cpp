// The numeric built-in functions and RND: exact results where the function
// has one, error thresholds, sweeps against long double references, and a
// bit-for-bit cross-check of the functions against plain implementations of
// their algorithms.

#include "core/errors.h"
#include "tests/unit/check.h"
#include "values/mathfn.h"
#include "values/random.h"
#include "values/real.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace zub;

namespace {

// Makes an integer Number: the value sits in the mantissa word as two's complement and the
// exponent is 0, so I(-7) prints as FFFFFFF9/00.
Number I(int32_t value)
{
    return make_integer(value);
}

// Makes the Number for a double. A real has exponent 128 plus the power of two, and the mantissa's
// top bit holds the sign in place of the leading one: 2.5 = 1.25 * 2^1 is 20000000/81, and -2.5 is
// A0000000/81.
Number D(double value)
{
    return from_double(value);
}

// Prints both fields in hex, so that comparing two strings compares bits: the integer 1
// (00000001/00) and the real 1 (00000000/80) count as different results.
std::string bytes(Number n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08X/%02X", n.mantissa, n.exponent);
    return text;
}

// Runs f and returns the number of the BasicError it raises, or -1 if it returns normally. A
// CHECK_EQ against -1 therefore asserts that a call succeeds.
template<typename F>
int error_of(F f)
{
    try {
        f();
    } catch (BasicError const& e) {
        return e.number;
    }
    return -1;
}

using Function = Number (*)(Number);

}

// Compares bit patterns, so the table fixes the kind of each result as well as its value: SQR of
// the integer 4 must be the real 2 (00000000/81), while SQR of 0 must be the integer 0.
TEST(exact_results)
{
    struct Case {
        Function f;
        Number x;
        char const* expected;
    };
    // INT rounds towards minus infinity, so -3.7 gives -4. A result from 2^31 up is kept as the
    // low 32 bits: 3000000000 is B2D05E00. ABS of INT32_MIN has no positive integer form and
    // becomes the real 2^31, 00000000/9F.
    Case const cases[] = {
        { int_number, D(-3.7), "FFFFFFFC/00" },
        { int_number, I(-3), "FFFFFFFD/00" },
        { int_number, D(-3), "FFFFFFFD/00" },
        { int_number, D(2147483647.5), "7FFFFFFF/00" },
        { int_number, D(3000000000.0), "B2D05E00/00" },
        { sgn_number, D(-0.5), "FFFFFFFF/00" },
        { sgn_number, I(0), "00000000/00" },
        { sgn_number, D(1e-30), "00000001/00" },
        { abs_number, I(-7), "00000007/00" },
        { abs_number, D(-2.5), "20000000/81" },
        { abs_number, I(INT32_MIN), "00000000/9F" },
        { sqr_number, I(2), "3504F334/80" },
        { sqr_number, I(4), "00000000/81" },
        { sqr_number, D(0.25), "00000000/7F" },
        { sqr_number, I(0), "00000000/00" },
        { sqr_number, I(9), "40000000/81" },
        { ln_number, I(1), "00000000/00" },
        { log_number, I(1000), "40000000/81" },
        { exp_number, I(0), "00000000/80" },
        { exp_number, I(-100), "00000000/00" },
        { exp_number, D(-1e6), "00000000/00" },
        { atn_number, I(1), "490FDAA2/7F" },
        { atn_number, I(-1), "C90FDAA2/7F" },
        { atn_number, I(0), "00000000/00" },
        { asn_number, I(1), "490FDAA2/80" },
        { asn_number, I(-1), "C90FDAA2/80" },
        { asn_number, I(0), "00000000/00" },
        { acs_number, I(1), "00000000/00" },
        { acs_number, I(-1), "490FDAA2/81" },
        { sin_number, I(0), "00000000/00" },
        { cos_number, I(0), "00000000/80" },
        { tan_number, I(0), "00000000/00" },
    };
    for (auto const& c : cases)
        CHECK_EQ(bytes(c.f(c.x)), std::string(c.expected));
    CHECK_EQ(bytes(pi_number()), "490FDAA2/81");
}

TEST(near_results)
{
    struct Case {
        Function f;
        Number x;
        double expected;
        // Relative to the expected value, so one bound suits both 1.65e38 and a sine of about
        // 1.2e-10.
        double tolerance;
    };
    Case const cases[] = {
        { exp_number, I(88), 1.6516362549940018e38, 4e-9 },
        { exp_number, I(1), 2.718281828459045, 1e-9 },
        { exp_number, I(-1), 0.36787944117144233, 1e-9 },
        { ln_number, I(10), 2.302585092994046, 1e-9 },
        { ln_number, D(1e-38), -87.498233, 1e-6 },
        // The sine of the stored PI, which is a little below pi: the
        // remainder against the 64-bit pi/4.
        { sin_number, pi_number(), std::ldexp(double(0x21690000), -62), 1e-9 },
        { cos_number, pi_number(), -1.0, 1e-9 },
        { sin_number, I(8388607), std::sin(8388607.0), 1e-7 },
        { deg_number, pi_number(), 180.0, 1e-7 },
        { rad_number, I(180), 3.14159265358979, 1e-9 },
        { tan_number, D(0.785398163), 1.0, 1e-8 },
        { atn_number, I(1000000), 1.5707953267948966, 1e-9 },
    };
    for (auto const& c : cases) {
        double got = to_double(c.f(c.x));
        // Written as a negated <= so that a NaN, which fails any comparison, counts as a failure.
        if (!(std::fabs(got - c.expected) <= c.tolerance * std::fabs(c.expected))) {
            std::printf("  got %.12g, expected %.12g\n", got, c.expected);
            CHECK(false);
        }
    }
}

// Pairs of arguments on either side of a limit pin the thresholds; moving a limit in a function by
// a small amount breaks one of the two.
TEST(errors)
{
    CHECK_EQ(error_of([] { sqr_number(D(-0.001)); }), 21);
    CHECK_EQ(error_of([] { ln_number(I(0)); }), 22);
    CHECK_EQ(error_of([] { log_number(I(-1)); }), 22);
    CHECK_EQ(error_of([] { exp_number(D(88.8)); }), 24);
    CHECK_EQ(error_of([] { exp_number(I(1000)); }), 24);
    // 8388608 is 2^23, the first magnitude with exponent 0x97, where the argument is refused.
    // 8388607.5 below still has exponent 0x96 and must work.
    CHECK_EQ(error_of([] { sin_number(I(8388608)); }), 23);
    CHECK_EQ(error_of([] { cos_number(D(-1e10)); }), 23);
    CHECK_EQ(error_of([] { tan_number(I(8388608)); }), 23);
    CHECK_EQ(error_of([] { asn_number(I(2)); }), 21);
    CHECK_EQ(error_of([] { acs_number(D(-1.0001)); }), 21);
    // 2^32 is the first value whose integer part does not fit a 32-bit word; 3000000000 in
    // exact_results still passes.
    CHECK_EQ(error_of([] { int_number(D(4294967296.0)); }), 20);
    CHECK_EQ(error_of([] { sin_number(D(8388607.5)); }), -1);
    // 88.72 / ln 2 is about 127.996, so the result is scaled by 2^127 and just fits the exponent
    // byte. 88.8 / ln 2 is about 128.1 and overflows with error 24.
    CHECK_EQ(error_of([] { exp_number(D(88.72)); }), -1);
}

// Measures the error of each function against the long double library at random points. The
// allowance is a number of last places plus an absolute part; the latter matters where a result
// passes through zero, as LN does at 1, because a last place shrinks with the result there.
TEST(sweep_against_long_double)
{
    struct Sweep {
        char const* name;
        Function f;
        long double (*reference)(long double);
        double low, high;
        bool logarithmic;
        double ulps;     // allowed error in units of the result's last place
        double absolute; // allowed absolute error besides
    };
    // SQR has 0.5 and no absolute part, so it must be correctly rounded. The EXP range stops at
    // 85, short of the overflow near 88.72.
    Sweep const sweeps[] = {
        { "SQR", sqr_number, sqrtl, 1e-30, 1e30, true, 0.5, 0 },
        { "LN", ln_number, logl, 1e-30, 1e30, true, 3, 1e-9 },
        { "LOG", log_number, log10l, 1e-30, 1e30, true, 4, 1e-9 },
        { "EXP", exp_number, expl, -85, 85, false, 5, 0 },
        { "SIN", sin_number, sinl, -20, 20, false, 4, 2e-9 },
        { "COS", cos_number, cosl, -20, 20, false, 4, 2e-9 },
        { "TAN", tan_number, tanl, -1.5, 1.5, false, 4, 1e-9 },
        { "ATN", atn_number, atanl, -1e6, 1e6, false, 3, 0 },
        { "ATN small", atn_number, atanl, -2, 2, false, 3, 0 },
        { "ASN", asn_number, asinl, -0.9, 0.9, false, 4, 0 },
        { "ACS", acs_number, acosl, -0.9, 0.9, false, 4, 1e-9 },
    };
    // The fixed seed makes a failure repeatable. All sweeps draw from this one generator, so
    // adding or reordering a sweep changes the arguments of those after it.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0, 1);
    for (auto const& s : sweeps) {
        int bad = 0;
        for (int i = 0; i < 20000; ++i) {
            double u = unit(rng);
            // The logarithmic form spreads points evenly over the exponents: from 1e-30 to 1e30, u
            // = 0.5 gives 1. A linear spread would put nearly all points close to 1e30.
            double x = s.logarithmic ? s.low * std::pow(s.high / s.low, u) : s.low + (s.high - s.low) * u;
            Number n = D(x);
            // The reference gets the argument as stored in n, not x, so the loss in converting a
            // double to a 32-bit mantissa is not charged to the function.
            long double expected = s.reference(to_double(n));
            long double got = to_double(s.f(n));
            int e;
            frexpl(expected, &e);
            // frexpl gives a fraction from 0.5 up to 1, and the mantissa has 32 bits, so the last
            // place is 2^(e - 32). For a result of 1, e is 1 and the unit is 2^-31.
            long double allowed = s.ulps * ldexpl(1.0L, e - 32) + s.absolute;
            // The count goes up on each failure, through the short-circuit, but only the first
            // three are printed.
            if (!(fabsl(got - expected) <= allowed) && ++bad <= 3)
                std::printf("  %s(%.12g) = %.15Lg, expected %.15Lg\n", s.name, to_double(n), got, expected);
        }
        CHECK_EQ(bad, 0);
    }
}

// Results pinned bit for bit: a change to a reduction, a table or the
// rounding of a step shows here first.
TEST(pinned_results)
{
    struct Case {
        Function f;
        Number x;
        char const* expected;
    };
    // The argument written as fields is -0.8 to 32 bits, 0xCCCCCCCD / 2^32 with the sign bit set;
    // naming the bits keeps the decimal conversion out of the test.
    Case const cases[] = {
        { sin_number, I(1), "576AA479/7F" },
        { sin_number, I(3000000), "E0E4B97D/7F" },
        { sin_number, I(8388607), "7E0A5401/7F" },
        { cos_number, I(7), "40FFBCF7/7F" },
        { ln_number, I(2), "317217F8/7F" },
        { ln_number, I(3000000), "6EA03F47/83" },
        { sqr_number, I(3000000), "5881A037/8A" },
        { sqr_number, I(2147483647), "3504F333/8F" },
        { exp_number, Number { 0xCCCCCCCD, 0x7F }, "660E722C/7E" },
        { exp_number, I(10), "2C14EE7D/8E" },
        { exp_number, I(-10), "3E6BCDAB/71" },
        { atn_number, I(3), "1FE0BB5B/80" },
    };
    for (auto const& c : cases)
        CHECK_EQ(bytes(c.f(c.x)), std::string(c.expected));
}

// Plain implementations of the algorithms: every step a packed real
// operation of values/real.h, the reductions in wide integer arithmetic
// done bit by bit, the square root bit by bit. The functions keep values in
// register form, take shortcuts that give the same bits and evaluate their
// polynomials on a fast path; these do none of that. An error is returned as
// its number in the exponent word, above any Number.
namespace reference {

using zub::real::make;

constexpr Packed ONE = make(0x00000000, 0x80);
constexpr Packed LN_2 = make(0x317217F8, 0x7F);
constexpr Packed SQUARE_ROOT_2 = make(0x3504F333, 0x80);
constexpr Packed INVERSE_LN_10 = make(0x5E5BD8A9, 0x7E);
constexpr Packed HALF_PI = make(0x490FDAA2, 0x80);
constexpr Packed QUARTER_PI = make(0x490FDAA2, 0x7F);
constexpr Packed TAN_PI_8 = make(0x5413CCD0, 0x7E);
constexpr Packed TAN_3PI_8 = make(0x1A82799A, 0x81);
// pi/4 in units of 2^-64, with more bits than the packed QUARTER_PI, so that the reduction of a
// large argument still leaves an accurate remainder.
constexpr uint64_t QUARTER_PI_64 = 0xC90FDAA221690000ull;
// ln 2 in units of 2^-56, the same unit as the magnitude in exp, so the two divide as integers.
constexpr uint64_t LN_2_56 = 0xB17217F7D1CF0000ull >> 8;

// Coefficients run from the highest power down to the constant, the order horner takes them in.
// The table is in powers of r squared and the caller multiplies by r: the last entries are about
// -1/6 and 1.
constexpr Packed SINE[] = { make(0x3611A8B7, 0x6D), make(0xD005DE26, 0x73), make(0x088880C0, 0x79),
    make(0xAAAAAA9D, 0x7D), make(0x00000000, 0x80) };
constexpr Packed COSINE[] = { make(0x4C78D571, 0x70), make(0xB60394AF, 0x76), make(0x2AAA9CC8, 0x7B),
    make(0xFFFFFFDD, 0x7E), make(0x00000000, 0x80) };
// These approximate e^-r, not e^r: the last entries are about 1/2, -1 and 1. That is why exp takes
// the reciprocal for a positive argument.
constexpr Packed EXPONENTIAL[] = { make(0x942E4072, 0x73), make(0x2E4F6F65, 0x76), make(0x88026D37, 0x79),
    make(0x2AA0E512, 0x7B), make(0xAAAA4F14, 0x7D), make(0x7FFFFD56, 0x7E), make(0xFFFFFFFE, 0x7F),
    make(0x00000000, 0x80) };
// The series in z squared for ln m with z = (m - 1) / (m + 1); its last entries are about 2/3 and
// 2.
constexpr Packed LOGARITHM[] = { make(0x74FBCC48, 0x7D), make(0x11FFAEAF, 0x7E), make(0x4CCDD98C, 0x7E),
    make(0x2AAAA9E3, 0x7F), make(0x00000000, 0x81) };
constexpr Packed ARCTANGENT[] = { make(0x37D8F335, 0x7B), make(0xAAB96B91, 0x7C), make(0x619741DE, 0x7C),
    make(0x92379D7B, 0x7D), make(0x4CCC2A5A, 0x7D), make(0xAAAAA95C, 0x7E), make(0x00000000, 0x80) };

// Sets bit 8 of the exponent word, which no exponent byte can reach: error 21 becomes 0x115.
// Errors can then be compared with results by a plain ==.
Packed error(int number)
{
    return uint64_t(0x100 | number) << 32;
}

bool is_error(Packed v)
{
    return (v >> 32) > 0xFF;
}

// Needs at least two coefficients. With five it computes (((t0*z + t1)*z + t2)*z + t3)*z + t4,
// rounding after each operation; the order is part of the expected bits, so regrouping the terms
// would change results.
template<size_t N>
Packed horner(Packed const (&table)[N], Packed z)
{
    Packed r = real::multiply(table[0], z);
    for (size_t i = 1; i + 1 < N; ++i)
        r = real::multiply(real::add(r, table[i]), z);
    return real::add(r, table[N - 1]);
}

// Zero has exponent 0. Flipping its top bit would turn it into the integer INT32_MIN, so a value
// without an exponent is returned unchanged.
Packed negated(Packed v)
{
    return real::exponent_of(v) ? v ^ MANTISSA_TOP : v;
}

// Multiplies by 2^delta through the exponent alone. A sum above 255 is an overflow; one below 1
// gives zero, because exponent 0 would make the mantissa read as an integer.
Packed scaled(Packed v, int delta)
{
    int exponent = int(real::exponent_of(v)) + delta;
    if (exponent > 255)
        return error(20);
    if (exponent < 1)
        return 0;
    return make(real::mantissa_of(v), uint32_t(exponent));
}

// Finds the root of the mantissa as an integer and halves the exponent. For 2, e is 1, m is 2^63
// and the root is 0xB504F333, rounded up to 0xB504F334, which packs as 3504F334/80.
Packed sqr(Packed x)
{
    x = real::form(x);
    if (x == 0)
        return 0;
    if (int32_t(real::mantissa_of(x)) < 0)
        return error(21);
    int e = int(real::exponent_of(x)) - 128;
    // The exponent must be even before halving, so an odd one lends a factor of two to the
    // mantissa. For negative e the & still yields 1, and e - odd is even: e = -1 gives -2 / 2 =
    // -1.
    int odd = e & 1;
    // Puts m between 2^62 and 2^64, so the root has its top bit at bit 31 and fills the mantissa
    // exactly.
    uint64_t m = uint64_t(real::mantissa_of(x) | MANTISSA_TOP) << (31 + odd);
    uint64_t root = 0;
    // Tries bits from the top and keeps each one whose square still fits; root ends as the square
    // root rounded down. The candidate stays below 2^32, so its square cannot overflow 64 bits.
    for (int bit = 31; bit >= 0; --bit) {
        uint64_t candidate = root | (uint64_t(1) << bit);
        if (candidate * candidate <= m)
            root = candidate;
    }
    int exponent = (e - odd) / 2 + 128;
    // Rounds to nearest: (root + 1/2)^2 is root^2 + root + 1/4, so an integer m lies above the
    // half exactly when m - root^2 exceeds root. A tie is impossible. The increment runs only when
    // that first test holds.
    if (m - root * root > root && ++root == (uint64_t(1) << 32)) {
        root = MANTISSA_TOP;
        ++exponent;
    }
    return make(uint32_t(root) & ~MANTISSA_TOP, uint32_t(exponent));
}

// Splits x into m * 2^k with m from about 0.707 to 1.414 and adds k * ln 2 to the series for ln m.
// For 3, m = 1.5 is halved to 0.75 and k becomes 2: -0.2877 + 1.3863 = 1.0986.
Packed ln(Packed x)
{
    x = real::form(x);
    if (x == 0 || int32_t(real::mantissa_of(x)) < 0)
        return error(22);
    int k = int(real::exponent_of(x)) - 128;
    Packed m = make(real::mantissa_of(x), 0x80);
    // Halving the upper part of the range keeps z within about 0.172 of zero, where the short
    // series is accurate.
    if (real::compare(m, SQUARE_ROOT_2) >= 0) {
        m = make(real::mantissa_of(x), 0x7F);
        ++k;
    }
    Packed z = real::divide(real::subtract(m, ONE), real::add(m, ONE));
    Packed result = real::multiply(z, horner(LOGARITHM, real::multiply(z, z)));
    return real::add(result, real::multiply(real::from_integer(pack_integer(k)), LN_2));
}

Packed log(Packed x)
{
    Packed l = ln(x);
    // An error has to be passed on before the multiplication, which would treat its exponent word
    // as part of a number.
    return is_error(l) ? l : real::multiply(l, INVERSE_LN_10);
}

// Writes |x| as q * ln 2 + r, evaluates e^-r and moves the exponent by q. For 10, q is 14 and r
// about 0.296: e^-r is 0.7438, its reciprocal 1.3444, and the exponent 0x80 + 14 = 0x8E.
Packed exp(Packed x)
{
    x = real::form(x);
    bool negative = int32_t(real::mantissa_of(x)) < 0;
    int e = int(real::exponent_of(x));
    // From exponent 0x88 on, |x| is at least 256 and the result is certain. Returning here also
    // bounds the left shift below to 32, so the magnitude fits 64 bits.
    if (e >= 0x88)
        return negative ? 0 : error(24);
    // |x| in units of 2^-56, the bits below dropped.
    uint64_t magnitude = 0;
    // The value is m * 2^(e - 159), hence m * 2^(e - 103) in units of 2^-56. For 10, 0xA0000000 <<
    // 28 is 10 * 2^56. The -64 limit keeps the right shift within the width of the word.
    uint64_t m = real::mantissa_of(x) | MANTISSA_TOP;
    if (x != 0 && e - 103 >= 0)
        magnitude = m << (e - 103);
    else if (x != 0 && e - 103 > -64)
        magnitude = m >> (103 - e);
    uint64_t q = magnitude / LN_2_56;
    if (q >= 128)
        return negative ? 0 : error(24);
    // 135 is the exponent for a word with bit 63 set: 2^63 units of 2^-56 make 2^7, and 128 + 7 =
    // 135.
    Packed result = horner(EXPONENTIAL, real::normalise(false, 135, magnitude % LN_2_56));
    if (!negative)
        result = real::divide(ONE, result);
    return scaled(result, negative ? -int(q) : int(q));
}

// SIN and COS; [octant] is 2 for COS.
Packed sine(Packed x, unsigned octant)
{
    x = real::form(x);
    int e = int(real::exponent_of(x));
    if (e >= 0x97)
        return error(23);
    // Sine is odd, so a negative argument starts half a turn on, which flips the final sign.
    // Cosine is even and ignores the sign.
    if (octant == 0 && int32_t(real::mantissa_of(x)) < 0)
        octant += 4;
    Packed r = x & ~uint64_t(MANTISSA_TOP);
    // Below 0.5 the argument is already less than pi/4 and is used unchanged. From here up to the
    // limit the shift runs from 32 to 55, so neither shift of m reaches the word width.
    if (e >= 0x7F) {
        // |x| * 2^64 is m << (e - 95), up to 87 bits: long division by pi/4
        // one bit at a time, the remainder below 2^65.
        uint64_t m = real::mantissa_of(x) | MANTISSA_TOP;
        int shift = e - 95;
        uint64_t high = m >> (64 - shift), low = m << shift;
        uint64_t rem = 0;
        uint64_t q = 0;
        for (int bit = 127; bit >= 0; --bit) {
            // The doubled remainder can need 65 bits. The carry records the lost one, and the
            // subtraction modulo 2^64 then still gives the right remainder.
            bool carry = rem >> 63;
            uint64_t in = bit >= 64 ? (high >> (bit - 64)) & 1 : (low >> bit) & 1;
            rem = (rem << 1) | in;
            q <<= 1;
            if (carry || rem >= QUARTER_PI_64) {
                rem -= QUARTER_PI_64;
                q |= 1;
            }
        }
        // Starting COS at octant 2 uses cos x = sin(x + pi/2). Just the low three bits matter
        // afterwards, so larger quotients need no reduction.
        octant += unsigned(q);
        // An odd octant is measured back from its far end. For the stored PI, q is 3 and the
        // mirrored remainder is 4 * 0x21690000 units of 2^-64, the small sine expected in
        // near_results.
        if (octant & 1)
            rem = QUARTER_PI_64 - rem;
        // The remainder counts units of 2^-64, so bit 63 stands for 1/2, exponent 127.
        r = real::normalise(false, 127, rem);
    }
    Packed square = real::multiply(r, r);
    // Octants 0 and 3 of each half turn lie next to a zero of the sine, 1 and 2 next to its peak.
    // For COS of 7, q is 8, the octant 10, and 10 & 3 = 2 picks the cosine series with a positive
    // sign.
    Packed result = ((octant & 3) == 0 || (octant & 3) == 3) ? real::multiply(r, horner(SINE, square))
                                                             : horner(COSINE, square);
    return (octant & 4) ? negated(result) : result;
}

Packed tan(Packed x)
{
    Packed s = sine(x, 0), c = sine(x, 2);
    // Both calls refuse the same arguments, so testing s covers c as well.
    if (is_error(s))
        return s;
    return c == 0 ? error(18) : real::divide(s, c);
}

Packed odd(Packed t)
{
    return real::multiply(t, horner(ARCTANGENT, real::multiply(t, t)));
}

// Works on |x| and restores the sign at the end. The three ranges keep the series argument within
// about tan(pi/8). For 3, which is above 2.414, the result is pi/2 - atn(1/3) = 1.5708 - 0.3218 =
// 1.2490; for 1 the middle branch adds the series at 0 to pi/4.
Packed atn(Packed x)
{
    x = real::form(x);
    if (x == 0)
        return 0;
    bool negative = int32_t(real::mantissa_of(x)) < 0;
    Packed a = x & ~uint64_t(MANTISSA_TOP);
    Packed result;
    if (real::compare(a, TAN_PI_8) < 0)
        result = odd(a);
    else if (real::compare(a, TAN_3PI_8) > 0)
        result = real::subtract(HALF_PI, odd(real::divide(ONE, a)));
    else
        result = real::add(QUARTER_PI, odd(real::divide(real::subtract(a, ONE), real::add(a, ONE))));
    return negative ? negated(result) : result;
}

}

namespace {

// Gives a function under test the same form as the reference: packed in, packed out, with a raised
// error turned into its exponent-word code. A wrong error number thus shows up as a mismatch like
// a wrong bit.
Packed run(Function f, Packed x)
{
    try {
        return pack_number(f(packed_number(x)));
    } catch (BasicError const& e) {
        return reference::error(e.number);
    }
}

// The reference routines return their own errors, but the real operations they call may raise one;
// catching it here gives both kinds the same code.
Packed run_reference(Packed (*f)(Packed), Packed x)
{
    try {
        return f(x);
    } catch (BasicError const& e) {
        return reference::error(e.number);
    }
}

// Arguments that reach the corners: any exponent, the ranges the functions
// work in, integers, powers of two, sparse and dense mantissas, values next
// to multiples of pi/4 and ln 2, mantissas next to the square root of 2,
// and tiny values, whose polynomials leave the fast path.
Packed argument(std::mt19937& rng)
{
    // Two draws per argument: m supplies the mantissa, s picks the case and, from its higher bits,
    // the exponent or shift.
    uint32_t m = rng(), s = rng();
    switch (s % 12) {
    case 0: return real::make(m, 1 + (s >> 8) % 255);
    // An integer, since the upper word stays 0. The arithmetic shift by 0 to 31 gives both signs
    // and all sizes, down to 0 and -1.
    case 1: return uint32_t(int32_t(m) >> ((s >> 8) % 32));
    case 2: return uint32_t(1 + (s >> 8) % 3000000);
    case 3: return real::make(m & MANTISSA_TOP, 0x60 + (s >> 8) % 0x40);
    case 4: return real::make(m & (MANTISSA_TOP | 1u << ((s >> 8) % 31)), 0x70 + (s >> 13) % 0x30);
    case 5: return real::make(m | 0x7FFFFF00u, 0x70 + (s >> 8) % 0x30);
    case 6: return real::make(m, 0x78 + (s >> 8) % 0x20);
    case 7: {
        // Takes up to 3999999 multiples of pi/4 or ln 2 and nudges the product by a relative
        // amount of at most 2^-43, so the reductions meet remainders close to zero or to a whole
        // step.
        double unit = (s & 0x100) ? 0.78539816339744831 : 0.69314718055994531;
        double d = double((s >> 9) % 4000000) * unit * (1 + std::ldexp(double(int32_t(m) >> 12), -62));
        return pack_number(D((s & 0x200000) ? -d : d));
    }
    // The signed offset is shifted by 8 to 31 places, so mantissas fall on both sides of the LN
    // split, from 2^23 away to directly beside it.
    case 8: return real::make((0x3504F333u + (int32_t(m) >> (8 + (s >> 8) % 24))) & 0x7FFFFFFFu, 0x60 + (s >> 13) % 0x40);
    case 9: return real::make(m, 0x01 + (s >> 8) % 0x30);
    case 10: return real::make(m & 0x7FFFFFFFu, 0x7F + (s >> 8) % 9);
    default: return real::make(m, 0x40 + (s >> 8) % 0x80);
    }
}

}

// Requires equal bits, error numbers included, for 30000 arguments per function. An intended
// change to an algorithm or a coefficient has to be made in namespace reference too.
TEST(matches_reference_algorithms)
{
    struct Pair {
        char const* name;
        Function f;
        Packed (*reference)(Packed);
    };
    Pair const pairs[] = {
        { "SQR", sqr_number, reference::sqr },
        { "LN", ln_number, reference::ln },
        { "LOG", log_number, reference::log },
        { "EXP", exp_number, reference::exp },
        { "SIN", sin_number, [](Packed x) { return reference::sine(x, 0); } },
        { "COS", cos_number, [](Packed x) { return reference::sine(x, 2); } },
        { "TAN", tan_number, reference::tan },
        { "ATN", atn_number, reference::atn },
    };
    std::mt19937 rng(31337);
    for (auto const& p : pairs) {
        int bad = 0;
        for (int i = 0; i < 30000; ++i) {
            Packed x = argument(rng);
            // Mostly arguments inside the domain of SQR, LN and LOG.
            if (p.f == sqr_number || p.f == ln_number || p.f == log_number) {
                // Clearing the top bit makes a real positive but would change the value of an
                // integer, so integers are left alone. One real in eight keeps its sign, which
                // still exercises the errors for negative arguments.
                if (real::exponent_of(x) != 0 && rng() % 8)
                    x &= ~uint64_t(MANTISSA_TOP);
            }
            Packed expected = run_reference(p.reference, x), got = run(p.f, x);
            if (got != expected && ++bad <= 3)
                std::printf("  %s(%s): %s, expected %s\n", p.name, bytes(packed_number(x)).c_str(),
                    bytes(packed_number(got)).c_str(), bytes(packed_number(expected)).c_str());
        }
        CHECK_EQ(bad, 0);
    }
}

// The polynomial fast path against the fully checked one, on a table whose
// partial sums come close to its coefficients, so that the fast path's
// conditions fail now and then, and on arguments of every size.
namespace {

// Must be constexpr with static storage, because horner takes the table as a template argument.
constexpr real::Unpacked CLOSE_TABLE[] = {
    real::unpack(real::make(0x7FFFFFFF, 0x7F)),
    real::unpack(real::make(0x80000001, 0x7F)),
    real::unpack(real::make(0x40000000, 0x7E)),
    real::unpack(real::make(0xC0000000, 0x7E)),
    real::unpack(real::make(0x00000000, 0x80)),
};

}

TEST(polynomial_fast_path)
{
    std::mt19937 rng(4711);
    int bad = 0;
    for (int i = 0; i < 200000; ++i) {
        // A non-negative z below 4: the exponent runs from 1 to 0x81.
        real::Unpacked z = real::unpack(real::make(rng() & 0x7FFFFFFFu, 1 + rng() % 0x81));
        Packed fast = 0, checked = 0;
        int fast_error = -1, checked_error = -1;
        try {
            fast = real::pack(real::horner<CLOSE_TABLE>(z));
        } catch (BasicError const& e) {
            fast_error = e.number;
        }
        try {
            checked = real::pack(real::horner_checked(CLOSE_TABLE, z));
        } catch (BasicError const& e) {
            checked_error = e.number;
        }
        // Results and errors are compared together. A side that raises leaves its result at 0, so
        // the two agree only if both return the same bits or both raise the same number.
        if ((fast != checked || fast_error != checked_error) && ++bad <= 3)
            std::printf("  z %08X/%02X: fast %s, checked %s\n", z.mantissa, z.exponent, bytes(packed_number(fast)).c_str(),
                bytes(packed_number(checked)).c_str());
    }
    CHECK_EQ(bad, 0);
}

// The register sequence of the polynomials against the fully checked
// evaluation: the function tables, and tables made to reach its rare paths
// (partial sums that cancel or carry, mantissas of all ones and powers of
// two, shift counts from 1 to 31), on non-negative arguments of every size
// with dense, sparse and special mantissas.
namespace {

using real::Unpacked;

constexpr Unpacked U(uint32_t mantissa, uint32_t exponent)
{
    return real::unpack(real::make(mantissa, exponent));
}

// This table and the four after it repeat the coefficients of namespace reference in unpacked
// form; keep the two sets equal.
constexpr Unpacked SINE_U[] = { U(0x3611A8B7, 0x6D), U(0xD005DE26, 0x73), U(0x088880C0, 0x79), U(0xAAAAAA9D, 0x7D),
    U(0x00000000, 0x80) };
constexpr Unpacked COSINE_U[] = { U(0x4C78D571, 0x70), U(0xB60394AF, 0x76), U(0x2AAA9CC8, 0x7B), U(0xFFFFFFDD, 0x7E),
    U(0x00000000, 0x80) };
constexpr Unpacked EXPONENTIAL_U[] = { U(0x942E4072, 0x73), U(0x2E4F6F65, 0x76), U(0x88026D37, 0x79),
    U(0x2AA0E512, 0x7B), U(0xAAAA4F14, 0x7D), U(0x7FFFFD56, 0x7E), U(0xFFFFFFFE, 0x7F), U(0x00000000, 0x80) };
constexpr Unpacked LOGARITHM_U[] = { U(0x74FBCC48, 0x7D), U(0x11FFAEAF, 0x7E), U(0x4CCDD98C, 0x7E), U(0x2AAAA9E3, 0x7F),
    U(0x00000000, 0x81) };
constexpr Unpacked ARCTANGENT_U[] = { U(0x37D8F335, 0x7B), U(0xAAB96B91, 0x7C), U(0x619741DE, 0x7C),
    U(0x92379D7B, 0x7D), U(0x4CCC2A5A, 0x7D), U(0xAAAAA95C, 0x7E), U(0x00000000, 0x80) };
// Neighbouring coefficients have nearly equal size and opposite sign, so for z near 1 the first
// sum almost vanishes and has to be normalised over many places.
constexpr Unpacked CANCELLING[] = { U(0x7FFFFFFF, 0x7F), U(0x80000001, 0x80), U(0x40000000, 0x80), U(0xC0000000, 0x81),
    U(0x00000000, 0x81) };
constexpr Unpacked CANCELLING_8[] = { U(0x00000001, 0x7C), U(0xFFFFFFFF, 0x7C), U(0x00000000, 0x7D),
    U(0xFFFFFFFF, 0x7D), U(0x7FFFFFFF, 0x7E), U(0x80000001, 0x7F), U(0x7FFFFFFF, 0x7F), U(0x80000000, 0x80) };
constexpr Unpacked CARRYING[] = { U(0x7FFFFFFF, 0x7F), U(0x7FFFFFFF, 0x7F), U(0x7FFFFFFF, 0x80), U(0x00000001, 0x80),
    U(0x7FFFFFFF, 0x81), U(0x00000000, 0x81), U(0x7FFFFFFF, 0x82), U(0x00000000, 0x83) };
// One step with exponents 31 apart: for z from 1 up to 2 the product must be shifted 31 places to
// line up with the second coefficient, and other exponents of z change that count.
constexpr Unpacked WIDE_DIFFERENCE[] = { U(0x00000000, 0x60), U(0x80000001, 0x7F) };
constexpr Unpacked WIDE_SUM[] = { U(0x00000000, 0x60), U(0x7FFFFFFE, 0x7F) };

// Runs 400 mantissas at each of the 255 exponents through both evaluations and returns the number
// of mismatches, leaving the CHECK to the caller.
template<auto const& table>
int registers_against_checked(uint32_t seed)
{
    std::mt19937 rng(seed);
    int bad = 0;
    uint32_t const specials[] = { 0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xC0000000u, 0xBFFFFFFFu,
        0xB504F333u, 0xAAAAAAABu };
    for (int e = 1; e <= 255; ++e) {
        for (int i = 0; i < 400; ++i) {
            uint32_t m = rng();
            // The first eight rounds at each exponent use the special mantissas. Of the rest, a
            // third are ANDed down to about one bit in eight, a third ORed up to about seven in
            // eight, and a third stay random.
            if (i < int(std::size(specials)))
                m = specials[i];
            else if (i % 3 == 1)
                m &= rng() & rng();
            else if (i % 3 == 2)
                m |= rng() | rng();
            // The unpacked mantissa carries its leading one explicitly, so the top bit is set here
            // where a packed real would hold its sign.
            Unpacked z = { m | MANTISSA_TOP, e, 0 };
            Packed fast = 0, checked = 0;
            int fast_error = -1, checked_error = -1;
            try {
                fast = real::pack(real::horner_registers<table>(z));
            } catch (BasicError const& error) {
                fast_error = error.number;
            }
            try {
                checked = real::pack(real::horner_checked(table, z));
            } catch (BasicError const& error) {
                checked_error = error.number;
            }
            if ((fast != checked || fast_error != checked_error) && ++bad <= 3)
                std::printf("  z %08X/%02X: registers %s, checked %s\n", z.mantissa, z.exponent,
                    bytes(packed_number(fast)).c_str(), bytes(packed_number(checked)).c_str());
        }
    }
    return bad;
}

}

TEST(polynomial_registers)
{
    CHECK_EQ(registers_against_checked<SINE_U>(1), 0);
    CHECK_EQ(registers_against_checked<COSINE_U>(2), 0);
    CHECK_EQ(registers_against_checked<EXPONENTIAL_U>(3), 0);
    CHECK_EQ(registers_against_checked<LOGARITHM_U>(4), 0);
    CHECK_EQ(registers_against_checked<ARCTANGENT_U>(5), 0);
    CHECK_EQ(registers_against_checked<CANCELLING>(6), 0);
    CHECK_EQ(registers_against_checked<CANCELLING_8>(7), 0);
    CHECK_EQ(registers_against_checked<CARRYING>(8), 0);
    CHECK_EQ(registers_against_checked<WIDE_DIFFERENCE>(9), 0);
    CHECK_EQ(registers_against_checked<WIDE_SUM>(10), 0);
}

// SQR where the double root lies within 2^-21 of a half, which the function
// settles on the integer square: mantissas found by a search at both
// exponent parities, with their neighbours, and the roots of n(n + 1) for
// n = 2^31 and 2^32 - 1, against the bit-by-bit root.
TEST(square_root_next_to_a_half)
{
    // The first entry gives m = 0x80000001 << 31 = n(n + 1) for n = 2^31. There m - n^2 equals n
    // exactly, the largest difference that still rounds down.
    uint32_t const even[] = { 0x80000001, 0x800AAD8E, 0x800E24C7, 0x80182BA9, 0x801FF9FE, 0x80219084, 0x803D11C4,
        0x80642FB8, 0x80CCB867, 0x811E5267, 0x8145329B, 0x826812D1 };
    // For 0xFFFFFFFF, m is n(n + 1) with n = 2^32 - 1, so the root must stay at n and not carry
    // into the exponent.
    uint32_t const odd[] = { 0xFFFFFFFF, 0x80046B16, 0x80119B30, 0x802C0C74, 0x803506E0, 0x804AEF38, 0x8061BB64,
        0x806701A7, 0x806F81C9, 0x8089462E, 0x80D7B433, 0x80EE0986 };
    int bad = 0;
    for (int parity = 0; parity <= 1; ++parity) {
        for (uint32_t m : parity ? odd : even) {
            for (int delta = -1; delta <= 1; ++delta) {
                uint32_t mantissa = m + uint32_t(delta);
                // 0xFFFFFFFF + 1 wraps to 0, which has no leading one and is no mantissa.
                if (mantissa < MANTISSA_TOP)
                    continue;
                Packed x = real::make(mantissa & ~MANTISSA_TOP, parity ? 0x81 : 0x80);
                Packed got = run(sqr_number, x), expected = run_reference(reference::sqr, x);
                if (got != expected && ++bad <= 3)
                    std::printf("  SQR(%s): %s, expected %s\n", bytes(packed_number(x)).c_str(),
                        bytes(packed_number(got)).c_str(), bytes(packed_number(expected)).c_str());
            }
        }
    }
    CHECK_EQ(bad, 0);
}

namespace {

// The generator as a plain 33-bit register, one shift at a time: bit 32
// comes round to bit 0 and bit 31 XOR bit 18 becomes the new bit 32.
uint64_t reference_step(uint64_t state)
{
    for (int i = 0; i < 32; ++i) {
        uint64_t top = (state >> 32) & 1;
        uint64_t feedback = ((state >> 31) ^ (state >> 18)) & 1;
        // Bits 0 to 31 move up one place and the old bit 31 survives only through the feedback.
        // From 2^31 the next state is 2^32, and the one after it is 1.
        state = ((state << 1) & 0xFFFFFFFFull) | top | (feedback << 32);
    }
    return state;
}

// Reads the first four bytes with the lowest first and takes bit 0 of the fifth as bit 32: 12 34
// 56 78 FE gives 0x78563412 with bit 32 clear.
uint64_t seed_state(uint8_t const* seed)
{
    uint64_t state = 0;
    for (int i = 0; i < 4; ++i)
        state |= uint64_t(seed[i]) << (8 * i);
    return state | (uint64_t(seed[4] & 1) << 32);
}

}

TEST(random_numbers)
{
    uint8_t seed[5] = { 0x12, 0x34, 0x56, 0x78, 0xFE };
    uint64_t state = seed_state(seed);
    for (int i = 0; i < 100; ++i) {
        state = reference_step(state);
        Number r = rnd_integer(seed);
        CHECK_EQ(r.mantissa, uint32_t(state));
        CHECK(r.is_integer());
        // The fifth byte must come back as 0 or 1, so the unused bits of the initial FE have to be
        // gone after the first step.
        CHECK_EQ(int(seed[4]), int(state >> 32));
    }

    // RND(-5) seeds and returns -5; the sequence after it is repeatable.
    CHECK(rnd_function(seed, -5) == I(-5));
    CHECK_EQ(int(seed[4]), 1);
    Number first = rnd_function(seed, 1);
    // An argument of 0 repeats the last fraction without stepping the generator, unlike the 1
    // before it.
    Number again = rnd_function(seed, 0);
    CHECK(first == again);
    rnd_function(seed, -5);
    CHECK(rnd_function(seed, 1) == first);

    // The fraction is M with its halves exchanged, over 2^32.
    uint32_t m;
    // The seed now stands where it stood when first was drawn, because the reseeding and the call
    // above replayed that step; its bytes can therefore be compared with first.
    std::memcpy(&m, seed, 4);
    double fraction = double((m << 16) | (m >> 16)) / 4294967296.0;
    CHECK_EQ(to_double(first), fraction);

    uint8_t zero[5] = { 0, 0, 0, 0, 0 };
    CHECK(random_fraction(zero) == I(0));
    // The word is 0x00008000; exchanging its halves gives 0x80000000, and over 2^32 that is one
    // half.
    uint8_t half[5] = { 0x00, 0x80, 0x00, 0x00, 0 };
    CHECK_EQ(bytes(random_fraction(half)), "00000000/7F");

    // Index 0 stays unused, so a throw v counts at counts[v].
    int counts[7] = {};
    for (int i = 0; i < 6000; ++i) {
        Number r = rnd_function(seed, 6);
        CHECK(r.is_integer());
        int v = r.integer();
        CHECK(v >= 1 && v <= 6);
        // Tested again so that a wrong value cannot index outside counts.
        if (v >= 1 && v <= 6)
            ++counts[v];
    }
    for (int v = 1; v <= 6; ++v)
        CHECK(counts[v] > 800 && counts[v] < 1200);
    for (int i = 0; i < 1000; ++i) {
        double f = to_double(rnd_function(seed, 1));
        CHECK(f >= 0 && f < 1);
    }
}

ZUB_TEST_MAIN
