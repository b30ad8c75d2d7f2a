// The numeric built-in functions and RND: exact results where the function
// has one, error thresholds, and sweeps against long double references.

#include "engine/errors.h"
#include "values/mathfn.h"
#include "values/random.h"
#include "tests/unit/check.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace zub;

namespace {

Number I(int32_t value)
{
    return make_integer(value);
}

Number D(double value)
{
    return from_double(value);
}

std::string bytes(Number n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08X/%02X", n.mantissa, n.exponent);
    return text;
}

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

TEST(exact_results)
{
    struct Case {
        Function f;
        Number x;
        char const* expected;
    };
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
        if (!(std::fabs(got - c.expected) <= c.tolerance * std::fabs(c.expected))) {
            std::printf("  got %.12g, expected %.12g\n", got, c.expected);
            CHECK(false);
        }
    }
}

TEST(errors)
{
    CHECK_EQ(error_of([] { sqr_number(D(-0.001)); }), 21);
    CHECK_EQ(error_of([] { ln_number(I(0)); }), 22);
    CHECK_EQ(error_of([] { log_number(I(-1)); }), 22);
    CHECK_EQ(error_of([] { exp_number(D(88.8)); }), 24);
    CHECK_EQ(error_of([] { exp_number(I(1000)); }), 24);
    CHECK_EQ(error_of([] { sin_number(I(8388608)); }), 23);
    CHECK_EQ(error_of([] { cos_number(D(-1e10)); }), 23);
    CHECK_EQ(error_of([] { tan_number(I(8388608)); }), 23);
    CHECK_EQ(error_of([] { asn_number(I(2)); }), 21);
    CHECK_EQ(error_of([] { acs_number(D(-1.0001)); }), 21);
    CHECK_EQ(error_of([] { int_number(D(4294967296.0)); }), 20);
    CHECK_EQ(error_of([] { sin_number(D(8388607.5)); }), -1);
    CHECK_EQ(error_of([] { exp_number(D(88.72)); }), -1);
}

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
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0, 1);
    for (auto const& s : sweeps) {
        int bad = 0;
        for (int i = 0; i < 20000; ++i) {
            double u = unit(rng);
            double x = s.logarithmic ? s.low * std::pow(s.high / s.low, u) : s.low + (s.high - s.low) * u;
            Number n = D(x);
            long double expected = s.reference(to_double(n));
            long double got = to_double(s.f(n));
            int e;
            frexpl(expected, &e);
            long double allowed = s.ulps * ldexpl(1.0L, e - 32) + s.absolute;
            if (!(fabsl(got - expected) <= allowed) && ++bad <= 3)
                std::printf("  %s(%.12g) = %.15Lg, expected %.15Lg\n", s.name, to_double(n), got, expected);
        }
        CHECK_EQ(bad, 0);
    }
}

namespace {

// The generator as a plain 33-bit register, one shift at a time: bit 32
// comes round to bit 0 and bit 31 XOR bit 18 becomes the new bit 32.
uint64_t reference_step(uint64_t state)
{
    for (int i = 0; i < 32; ++i) {
        uint64_t top = (state >> 32) & 1;
        uint64_t feedback = ((state >> 31) ^ (state >> 18)) & 1;
        state = ((state << 1) & 0xFFFFFFFFull) | top | (feedback << 32);
    }
    return state;
}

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
        CHECK_EQ(int(seed[4]), int(state >> 32));
    }

    // RND(-5) seeds and returns -5; the sequence after it is repeatable.
    CHECK(rnd_function(seed, -5) == I(-5));
    CHECK_EQ(int(seed[4]), 1);
    Number first = rnd_function(seed, 1);
    Number again = rnd_function(seed, 0);
    CHECK(first == again);
    rnd_function(seed, -5);
    CHECK(rnd_function(seed, 1) == first);

    // The fraction is M with its halves exchanged, over 2^32.
    uint32_t m;
    std::memcpy(&m, seed, 4);
    double fraction = double((m << 16) | (m >> 16)) / 4294967296.0;
    CHECK_EQ(to_double(first), fraction);

    uint8_t zero[5] = { 0, 0, 0, 0, 0 };
    CHECK(random_fraction(zero) == I(0));
    uint8_t half[5] = { 0x00, 0x80, 0x00, 0x00, 0 };
    CHECK_EQ(bytes(random_fraction(half)), "00000000/7F");

    int counts[7] = {};
    for (int i = 0; i < 6000; ++i) {
        Number r = rnd_function(seed, 6);
        CHECK(r.is_integer());
        int v = r.integer();
        CHECK(v >= 1 && v <= 6);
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
