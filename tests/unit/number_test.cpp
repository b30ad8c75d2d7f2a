// The 5-byte Number: exact result bytes for the edge cases of the arithmetic,
// and a randomized cross-check of add, subtract, multiply and divide against
// bit-serial reference implementations of the same rounding rule.

#include "core/errors.h"
#include "tests/unit/check.h"
#include "values/number.h"
#include "values/processor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace zub;

namespace {

// Builds a real from its raw parts. Bit 31 of the mantissa holds the sign and stands where the
// leading one would be, so 10 = 1.25 * 2^3 is written real(0x20000000, 0x83): the full mantissa
// 0xA0000000 with its top bit clear, and 3 + 0x80 as the exponent.
Number real(uint32_t mantissa, uint8_t exponent)
{
    return Number { mantissa, exponent };
}

Number I(int32_t value)
{
    return make_integer(value);
}

Number D(double value)
{
    return from_double(value);
}

// Gives the exact stored form as text, so that a comparison also tells an integer from a real of
// equal value: I(2) and real(0, 0x81) are both 2 but differ here.
std::string bytes(Number n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08X/%02X", n.mantissa, n.exponent);
    return text;
}

// The error number [f] raises, or -1 when it returns.
template<typename F>
int error_of(F f)
{
    // Only BasicError is caught; an exception of another type passes through to the caller.
    try {
        f();
    } catch (BasicError const& e) {
        return e.number;
    }
    return -1;
}

using Binary = Number (*)(Number, Number);

// One row of the arithmetic table: op(a, b) must give the stored form of expected, not just an
// equal value.
struct BinaryCase {
    Binary op;
    Number a, b;
    Number expected;
};

}

TEST(representation)
{
    CHECK_EQ(bytes(to_real(I(1))), "00000000/80");
    CHECK_EQ(bytes(to_real(I(10))), "20000000/83");
    CHECK_EQ(bytes(to_real(I(-1))), "80000000/80");
    CHECK_EQ(bytes(to_real(I(INT32_MIN))), "80000000/9F");
    // The leading one of 0x7FFFFFFF is at bit 30, so the mantissa moves up one place to 0xFFFFFFFE
    // and the exponent drops from 0x9F to 0x9E. Clearing bit 31 for the plus sign leaves 7FFFFFFE.
    CHECK_EQ(bytes(to_real(I(INT32_MAX))), "7FFFFFFE/9E");
    CHECK_EQ(bytes(to_real(I(0))), "00000000/00");
    CHECK_EQ(bytes(D(3.14159265346825122833251953125)), "490FDAA2/81");
    CHECK_EQ(to_double(real(0x490FDAA2, 0x81)), 3.14159265346825122833251953125);
    // Exponent 1 is the lowest a real can have, since 0 marks an integer; the smallest magnitude
    // is therefore 2^(1 - 128).
    CHECK_EQ(to_double(real(0, 1)), std::ldexp(1.0, -127));

    // In memory the mantissa comes first, lowest byte first, and the exponent is the fifth byte.
    uint8_t memory[5];
    store_number(memory, real(0x20000000, 0x83));
    CHECK_EQ(int(memory[0]), 0);
    CHECK_EQ(int(memory[3]), 0x20);
    CHECK_EQ(int(memory[4]), 0x83);
    CHECK(load_number(memory) == real(0x20000000, 0x83));
}

TEST(arithmetic_edge_cases)
{
    // One unit in the last place is 2 at exponent 0xA0 and 1 at 0x9F. Adding 1 to 2^32 is thus an
    // exact tie, which sets the lowest bit and gives 2^32 + 2; adding 3 is a tie above an odd
    // mantissa, which stays as it is and gives the same bytes.
    Number two_32 = real(0, 0xA0);
    Number two_31 = real(0, 0x9F);
    // Integer results that leave the 32-bit range become reals: 46341 * 46341 = 2147488281 = 2^31
    // + 0x1219. The product -65536 * 32768 is expected as a real although -2^31 would fit an
    // integer. Division of two nonzero integers gives a real even when it comes out even, as 6 / 3
    // does. The row for 10 ^ -2 expects the square of the rounded 1/10, with its rounding errors,
    // rather than 1/100 rounded once.
    BinaryCase const cases[] = {
        { add, I(2147483647), I(1), two_31 },
        { add, I(-2147483647 - 1), I(-1), real(0x80000001, 0x9F) },
        { subtract, I(-2147483647 - 1), I(1), real(0x80000001, 0x9F) },
        { add, I(3), I(4), I(7) },
        { multiply, I(65536), I(65536), two_32 },
        { multiply, I(46341), I(46341), real(0x00001219, 0x9F) },
        { multiply, I(65537), I(65537), real(0x00010000, 0xA0) },
        { multiply, I(-65536), I(32768), real(0x80000000, 0x9F) },
        { multiply, I(-46340), I(46340), I(-2147395600) },
        { divide, I(7), I(2), real(0x60000000, 0x81) },
        { divide, I(6), I(3), real(0x00000000, 0x81) },
        { divide, I(1), I(3), real(0x2AAAAAAB, 0x7E) },
        { divide, I(2), I(3), real(0x2AAAAAAB, 0x7F) },
        { add, two_32, I(1), real(0x00000001, 0xA0) },
        { add, two_32, I(3), real(0x00000001, 0xA0) },
        { add, two_31, D(0.25), two_31 },
        { add, two_31, D(0.75), real(0x00000001, 0x9F) },
        { subtract, D(1.5), D(1.5), I(0) },
        { add, D(1.5), D(-1.5), I(0) },
        { add, D(1.5), I(0), D(1.5) },
        { add, I(0), D(-2.5), D(-2.5) },
        { subtract, I(0), D(2.5), D(-2.5) },
        { subtract, D(1), D(0.75), D(0.25) },
        { multiply, D(1.5), D(1.5), D(2.25) },
        { multiply, D(-1.5), I(4), D(-6) },
        { multiply, D(1.5), I(0), I(0) },
        { divide, I(0), D(3), I(0) },
        { divide, D(-1), I(4), D(-0.25) },
        // Underflow is integer 0, never an error.
        { divide, divide(I(1), power_of_ten(38)), power_of_ten(10), I(0) },
        { multiply, real(0, 0x01), real(0, 0x7F), I(0) },
        { subtract, real(1, 0x01), real(0, 0x01), I(0) },
        // Powers.
        { power, I(2), I(-1), real(0, 0x7F) },
        { power, I(2), I(31), two_31 },
        { power, I(2), I(30), I(1073741824) },
        { power, I(-2), I(3), I(-8) },
        { power, I(0), I(0), I(1) },
        { power, D(2.5), I(0), I(1) },
        { power, I(3), D(2), D(9) },
        { power, I(10), I(-2), multiply(divide(I(1), I(10)), divide(I(1), I(10))) },
        { power, I(-3), I(5), I(-243) },
        { power, I(7), I(1), I(7) },
    };
    for (auto const& c : cases)
        CHECK_EQ(bytes(c.op(c.a, c.b)), bytes(c.expected));

    // ^ associates to the left in the evaluator: (2^3)^2.
    CHECK_EQ(bytes(power(power(I(2), I(3)), I(2))), bytes(I(64)));
    // 2^31 has no 32-bit signed form, so this negation must change to a real.
    CHECK_EQ(bytes(negate(I(INT32_MIN))), bytes(two_31));
    CHECK_EQ(bytes(negate(D(2.5))), bytes(D(-2.5)));
    CHECK_EQ(bytes(negate(I(5))), bytes(I(-5)));
}

// Error 20 stands for a result too large for its type, 18 for a zero divisor, and 22 for a power
// with no real result by this arithmetic, such as a negative base with a fractional exponent.
TEST(arithmetic_errors)
{
    CHECK_EQ(error_of([] { multiply(power_of_ten(38), I(10)); }), 20);
    CHECK_EQ(error_of([] { add(real(0x7FFFFFFF, 0xFF), real(0x7FFFFFFF, 0xFF)); }), 20);
    CHECK_EQ(error_of([] { divide(power_of_ten(38), D(0.01)); }), 20);
    CHECK_EQ(error_of([] { divide(I(1), I(0)); }), 18);
    CHECK_EQ(error_of([] { divide(D(1.5), I(0)); }), 18);
    CHECK_EQ(error_of([] { power(I(0), I(-1)); }), 18);
    CHECK_EQ(error_of([] { power(I(-8), divide(I(1), I(3))); }), 22);
    CHECK_EQ(error_of([] { power(I(0), D(0.5)); }), 22);
    CHECK_EQ(error_of([] { int_divide(I(1), I(0)); }), 18);
    // The operands are cut to integers first, so the divisor 0.5 becomes 0.
    CHECK_EQ(error_of([] { int_modulo(I(1), D(0.5)); }), 18);
    CHECK_EQ(error_of([] { power_of_ten(39); }), 20);
    CHECK_EQ(error_of([] { to_integer(real(0, 0xA0)); }), 20);
    // The largest exponent byte, 0xFF, reaches values just below 2^128, so 2^128 is the first
    // power of two that fails.
    CHECK_EQ(error_of([] { power(I(2), I(128)); }), 20);
    CHECK_EQ(error_of([] { from_double(1e39); }), 20);
}

// Magnitudes below 2^32 are accepted and wrapped to 32 bits: 3000000000 becomes 3000000000 - 2^32
// = -1294967296, and -4294967295 becomes 1. Truncation and floor part only for negative values
// with a fraction, so -1e-30 gives 0 and -1.
TEST(conversion_to_integer)
{
    struct Case {
        Number n;
        int32_t truncated;
        int32_t floor;
    };
    Case const cases[] = {
        { D(3.7), 3, 3 },
        { D(-3.7), -3, -4 },
        { D(-3), -3, -3 },
        { D(0.5), 0, 0 },
        { D(-0.5), 0, -1 },
        { D(4294967295.0), -1, -1 },
        { D(3000000000.0), -1294967296, -1294967296 },
        { D(-4294967295.0), 1, 1 },
        { D(2147483647.5), 2147483647, 2147483647 },
        { D(-2147483648.0), INT32_MIN, INT32_MIN },
        { real(0x7FFFFFFF, 0x9F), -1, -1 },
        { I(-7), -7, -7 },
        { D(1e-30), 0, 0 },
        { D(-1e-30), 0, -1 },
    };
    for (auto const& c : cases) {
        CHECK_EQ(to_integer(c.n), c.truncated);
        CHECK_EQ(floor_integer(c.n), c.floor);
    }
    CHECK(truncate_number(D(2.5)).fraction);
    CHECK(!truncate_number(D(2)).fraction);
    // 2147483646.5 uses the full 32 bits of the mantissa, so its fraction is the very lowest bit.
    CHECK(truncate_number(D(2147483646.5)).fraction);
}

// Operands are truncated before use, so 7.9 and 2.1 divide as 7 and 2. Quotients round towards
// zero and the remainder takes the sign of the left operand.
TEST(integer_operators)
{
    struct Case {
        int32_t (*op)(Number, Number);
        Number a, b;
        int32_t expected;
    };
    // INT32_MIN divided by -1 wraps to itself; a plain C++ division would overflow there. Shift
    // counts use only their low five bits: 32 shifts by 0, and -1 shifts by 31, which turns 3 into
    // INT32_MIN.
    Case const cases[] = {
        { int_divide, I(-7), I(2), -3 },
        { int_modulo, I(-7), I(2), -1 },
        { int_modulo, I(7), I(-2), 1 },
        { int_divide, I(7), I(-2), -3 },
        { int_divide, D(7.9), D(2.1), 3 },
        { int_divide, I(INT32_MIN), I(2), -1073741824 },
        { int_modulo, I(INT32_MIN), I(3), -2 },
        { int_divide, I(INT32_MIN), I(-1), INT32_MIN },
        { shift_left, I(1), I(32), 1 },
        { shift_left, I(1), I(31), INT32_MIN },
        { shift_left, I(3), I(-1), INT32_MIN },
        { shift_right, I(-8), I(1), -4 },
        { shift_right_logical, I(-8), I(1), 2147483644 },
        { shift_right_logical, I(-8), I(33), 2147483644 },
        { bitwise_and, I(12), I(10), 8 },
        { bitwise_or, I(12), I(10), 14 },
        { bitwise_eor, I(12), I(10), 6 },
        { bitwise_and, D(4294967295.0), I(255), 255 },
    };
    for (auto const& c : cases)
        CHECK_EQ(c.op(c.a, c.b), c.expected);
    CHECK_EQ(bitwise_not(I(0)), -1);
    CHECK_EQ(bitwise_not(D(5.5)), -6);
}

TEST(comparison)
{
    struct Case {
        Number a, b;
        int order;
    };
    // For two negative reals a larger mantissa means a smaller value, which the 0x80000001 row
    // checks. Neighbours on either side of an exponent step are covered too, as is 2147483647
    // against 2^31, which must not be rounded into equality.
    Case const cases[] = {
        { I(1), D(1), 0 },
        { I(1), I(2), -1 },
        { I(-1), I(INT32_MIN), 1 },
        { D(2), D(1.5), 1 },
        { D(-1), D(-0.5), -1 },
        { D(-2.5), I(-2), -1 },
        { I(0), D(-1e-30), 1 },
        { I(0), D(1e-30), -1 },
        { D(-1e-30), D(1e-30), -1 },
        { real(0x00000001, 0x80), real(0x00000000, 0x80), 1 },
        { real(0x80000001, 0x80), real(0x80000000, 0x80), -1 },
        { real(0x7FFFFFFF, 0x80), real(0x00000000, 0x81), -1 },
        { I(2147483647), real(0, 0x9F), -1 },
        { D(2147483647), I(2147483647), 0 },
        { I(INT32_MIN), D(-2147483648.0), 0 },
        { I(-3), D(-2.5), -1 },
        { I(-2), D(-2.5), 1 },
        { I(0), real(0x80000000, 0x01), 1 },
    };
    for (auto const& c : cases) {
        int order = compare(c.a, c.b);
        // Only the sign of the result is relied on, so it is reduced to -1, 0 or 1 before the
        // check. The swapped call must give the opposite sign.
        CHECK_EQ((order > 0) - (order < 0), c.order);
        int reverse = compare(c.b, c.a);
        CHECK_EQ((reverse > 0) - (reverse < 0), -c.order);
        CHECK_EQ(numbers_equal(c.a, c.b), c.order == 0);
    }
}

// The processor-specific fragments, on their edge cases: the same table
// holds for the x86-64 and the portable versions (number_test_portable).
TEST(processor_fragments)
{
    // The mantissa here has its leading one in place, and guard holds the 32 bits below it. A
    // guard of 0x80000000 is an exact tie: it sets the lowest bit and so can't carry. Only a guard
    // above that adds one, and from 0xFFFFFFFF this wraps to 0 with carried set.
    struct Rounding {
        uint32_t mantissa, guard, rounded;
        bool carried;
    };
    Rounding const roundings[] = {
        { 0x80000000, 0x00000000, 0x80000000, false },
        { 0x80000000, 0x7FFFFFFF, 0x80000000, false },
        { 0x80000000, 0x80000000, 0x80000001, false },
        { 0x80000001, 0x80000000, 0x80000001, false },
        { 0x80000000, 0x80000001, 0x80000001, false },
        { 0x80000001, 0xFFFFFFFF, 0x80000002, false },
        { 0xFFFFFFFE, 0x80000000, 0xFFFFFFFF, false },
        { 0xFFFFFFFF, 0x80000000, 0xFFFFFFFF, false },
        { 0xFFFFFFFF, 0x80000001, 0x00000000, true },
    };
    for (auto const& r : roundings) {
        // Starts as the opposite of the expected flag, so the check fails if the function leaves
        // it unwritten in either case.
        bool carried = !r.carried;
        CHECK_EQ(processor::rounded_mantissa(r.mantissa, r.guard, carried), r.rounded);
        CHECK_EQ(carried, r.carried);
    }

    // The 64-bit difference large:0 minus small:guard. In the second row the guard of 1 borrows
    // from the upper word: 0x80000000:00000000 - 0x00000001:00000001 = 0x7FFFFFFE:FFFFFFFF.
    struct Subtraction {
        uint32_t large, small, guard, high, low;
    };
    Subtraction const subtractions[] = {
        { 0x80000000, 0x00000001, 0x00000000, 0x7FFFFFFF, 0x00000000 },
        { 0x80000000, 0x00000001, 0x00000001, 0x7FFFFFFE, 0xFFFFFFFF },
        { 0xC0000000, 0x40000000, 0x80000000, 0x7FFFFFFF, 0x80000000 },
        { 0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x00000000, 0x00000001 },
    };
    for (auto const& s : subtractions) {
        uint32_t high = 0, low = 0;
        processor::subtract_aligned(s.large, s.small, s.guard, high, low);
        CHECK_EQ(high, s.high);
        CHECK_EQ(low, s.low);
    }

    // Products at exponent 130 before the doubling: top bit set or not,
    // below, above and exactly at half, and a rounding that carries.
    struct Product {
        uint32_t a, b, mantissa;
        int exponent;
    };
    // With the top bit clear the product is doubled and the exponent drops to 129. In the last row
    // the product lies just under 2^63, doubles to 0xFFFFFFFF with a guard above half, and the
    // carry brings the exponent back to 130.
    Product const products[] = {
        { 0x80000000, 0x80000000, 0x80000000, 129 },
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 130 },
        { 0xFFFFFFFF, 0x80000001, 0x80000000, 130 },
        { 0x80000001, 0x80000001, 0x80000002, 129 },
        { 0xC90FDAA2, 0xA2F9836E, 0xFFFFFFFF, 129 },
        { 0xC0000000, 0xAAAAAAAE, 0x80000003, 130 },
        { 0xF0000001, 0x90000001, 0x87000002, 130 },
        { 0xC0000000, 0xAAAAAAA7, 0xFFFFFFFB, 129 },
        { 0xB5052252, 0xB504C416, 0x80000000, 130 },
    };
    for (auto const& p : products) {
        int exponent = 130;
        CHECK_EQ(processor::product_in_range(p.a, p.b, exponent), p.mantissa);
        CHECK_EQ(exponent, p.exponent);
    }

    struct Division {
        uint32_t high, low, divisor, quotient, remainder;
    };
    // In each row high is below the divisor, which keeps the quotient within 32 bits; a larger
    // high word would not fit.
    Division const divisions[] = {
        { 0x00000000, 0x0000000A, 0x00000003, 0x00000003, 0x00000001 },
        { 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFF },
        { 0x00000001, 0x00000000, 0x00000002, 0x80000000, 0x00000000 },
        { 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE },
        { 0xB504F333, 0x80000000, 0xC90FDAA2, 0xE67B214D, 0x63365B46 },
    };
    for (auto const& d : divisions) {
        uint32_t remainder = 0;
        CHECK_EQ(processor::divide_wide(d.high, d.low, d.divisor, remainder), d.quotient);
        CHECK_EQ(remainder, d.remainder);
    }

    // The nearest integer, less 2^31, or none within 2^-20 of a half, at
    // the ends of the range and just beyond it.
    struct Nearest {
        double d;
        bool found;
        uint32_t nearest;
    };
    Nearest const nearests[] = {
        { 2147483648.0, true, 0 },
        { 2147483648.5, false, 0 },
        { 2147483648.5 + 0x1p-21, false, 0 },
        { 2147483648.5 + 0x1p-19, true, 1 },
        { 3000000000.0, true, 852516352 },
        { 4294967295.0, true, 0x7FFFFFFF },
        { 4294967295.5, false, 0 },
    };
    for (auto const& n : nearests) {
        // A value no row expects, so an unwritten result shows up. It is compared only when the
        // function reports a find.
        uint32_t nearest = 12345;
        bool found = processor::nearest_integer(n.d, nearest);
        CHECK_EQ(found, n.found);
        if (n.found)
            CHECK_EQ(nearest, n.nearest);
    }
    // The root must equal the library's exactly, without a tolerance.
    for (double d : { 0.0, 1.0, 2.0, 4294967296.0, 9223372036854775808.0, 3.0e9 })
        CHECK_EQ(processor::square_root(d), std::sqrt(d));
}

TEST(power_of_ten_table)
{
    // Entries up to 10^13 are exact; 10^14 is a half-way case rounded up;
    // the rest are the nearest value.
    for (int n = 0; n <= 38; ++n) {
        Number p = power_of_ten(n);
        long double exact = powl(10.0L, n);
        // One unit in the last place of p, the measure for the rounding error below.
        long double ulp = ldexpl(1.0L, int(p.exponent) - INTEGER_EXPONENT);
        long double error = fabsl((long double)to_double(p) - exact);
        // 10^n is 5^n shifted left by n. 5^13 = 1220703125 fits in 32 bits, but 5^14 = 6103515625
        // needs 33, and its odd last bit is what makes 10^14 a tie.
        if (n <= 13)
            CHECK(error == 0);
        else
            CHECK(error <= ulp / 2);
    }
    CHECK_EQ(bytes(power_of_ten(14)), "35E620F5/AE");
    CHECK_EQ(bytes(power_of_ten(38)), "16769951/FE");
    CHECK_EQ(bytes(power_of_ten(1)), "20000000/83");
}

TEST(double_conversion)
{
    CHECK_EQ(bytes(from_double(0.0)), "00000000/00");
    // Below 2^-127, the smallest real, so the result is integer 0 and no error is raised.
    CHECK_EQ(bytes(from_double(1e-40)), "00000000/00");
    CHECK_EQ(bytes(from_double(-10.0)), "A0000000/83");
    // 0.1 = 1.6 * 2^-4, hence exponent 0x7C; the mantissa 0xCCCCCCCC.CCC... rounds up to
    // 0xCCCCCCCD and then loses its top bit to the sign.
    CHECK_EQ(bytes(from_double(0.1)), "4CCCCCCD/7C");
    // Half-way below the last place sets the lowest bit.
    CHECK_EQ(bytes(from_double(std::ldexp(1.0, 32) + 1)), "00000001/A0");
    // Half a unit in the last place is at most 2^-32 of the value, because the leading one is
    // always present.
    for (double d : { 1.0, -1.0, 3.5, 1e38, 1e-38, 123456789.0, -0.001 })
        CHECK(std::fabs(to_double(from_double(d)) - d) <= std::fabs(d) * std::ldexp(1.0, -32));
}

// Bit-serial references: the operations as the rules state them, one bit at a
// time, with none of the shortcuts of the engine's code.
namespace reference {

// A number opened up for the reference code: the leading one is explicit, guard extends the
// mantissa by 32 bits below, and the exponent is an int so that it can pass 255 or fall below 1
// until finish() decides.
struct Unpacked {
    bool negative;
    int exponent; // 0 for zero
    uint32_t mantissa;
    uint32_t guard;
};

// Integers are shifted up until bit 31 is set, with the exponent counted down from 0x9F: 10 moves
// 28 places to 0xA0000000 and gets 0x9F - 28 = 0x83.
Unpacked unpack(Number n)
{
    if (n.is_integer()) {
        int32_t v = n.integer();
        if (v == 0)
            return { false, 0, 0, 0 };
        // Negated as unsigned, because -INT32_MIN would overflow; here it gives 0x80000000.
        uint32_t m = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
        int e = 0x9F;
        while (!(m & 0x80000000u)) {
            m <<= 1;
            --e;
        }
        return { v < 0, e, m, 0 };
    }
    return { n.is_negative(), n.exponent, n.mantissa | 0x80000000u, 0 };
}

// Returns the packed result, or sets [overflow].
Number finish(Unpacked u, bool& overflow)
{
    // Above half rounds up. If that wraps the mantissa to 0, the value is the next power of two,
    // so the leading one is restored and the exponent raised.
    if (u.guard > 0x80000000u) {
        u.mantissa += 1;
        if (u.mantissa == 0) {
            u.mantissa = 0x80000000u;
            u.exponent += 1;
        }
    } else if (u.guard == 0x80000000u) {
        u.mantissa |= 1;
    }
    // Tested after rounding, since the carry above can itself lift the exponent from 255 to 256.
    if (u.exponent > 255) {
        overflow = true;
        return Number {};
    }
    if (u.exponent < 1)
        return Number {};
    return Number { (u.mantissa & 0x7FFFFFFFu) | (u.negative ? 0x80000000u : 0), uint8_t(u.exponent) };
}

// For results of a subtraction, where leading bits may have cancelled. Bits come back in from the
// guard, so they must not be rounded off earlier. The zero test comes first because the loop needs
// a set bit to stop at.
Number normalise_and_finish(Unpacked u, bool& overflow)
{
    if (u.mantissa == 0 && u.guard == 0)
        return Number {};
    while (!(u.mantissa & 0x80000000u)) {
        u.mantissa = (u.mantissa << 1) | (u.guard >> 31);
        u.guard <<= 1;
        // Reaching exponent 0 is underflow: real(1, 1) - real(0, 1) needs 31 shifts but runs out
        // at the first and gives 0.
        if (--u.exponent == 0)
            return Number {};
    }
    return finish(u, overflow);
}

Number add(Number a, Number b, bool subtract, bool& overflow)
{
    Unpacked x = unpack(a), y = unpack(b);
    // Subtraction is addition with the sign of b flipped, done before the zero cases so that 0 -
    // 2.5 returns -2.5.
    if (subtract)
        y.negative = !y.negative;
    if (y.exponent == 0)
        return a.is_integer() ? to_real(a) : a;
    if (x.exponent == 0)
        return Number { (y.mantissa & 0x7FFFFFFFu) | (y.negative ? 0x80000000u : 0), uint8_t(y.exponent) };
    // Puts the larger magnitude in x, so the difference below can't go negative and the result
    // simply takes the sign of x.
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.mantissa < y.mantissa))
        std::swap(x, y);
    // Bits shifted out of the mantissa collect in the guard, and those that leave the guard are
    // dropped. Adding 0.25 to 2^31 shifts 33 places and leaves the guard 0x40000000, below half,
    // so the sum stays 2^31; 0.75 shifts 32 places, leaves 0xC0000000 and rounds up.
    while (y.exponent < x.exponent) {
        y.guard = (y.guard >> 1) | (y.mantissa << 31);
        y.mantissa >>= 1;
        ++y.exponent;
    }
    if (x.negative == y.negative) {
        uint64_t sum = uint64_t(x.mantissa) + y.mantissa;
        x.guard = y.guard;
        x.mantissa = uint32_t(sum);
        // The sum needed 33 bits: its lowest bit moves into the guard and the carry becomes the
        // new leading one.
        if (sum >> 32) {
            x.guard = (x.guard >> 1) | (x.mantissa << 31);
            x.mantissa = (x.mantissa >> 1) | 0x80000000u;
            ++x.exponent;
        }
        return finish(x, overflow);
    }
    // x has an empty guard, so a nonzero guard in y takes one from the mantissa and leaves its
    // two's complement.
    uint32_t borrow = y.guard != 0;
    x.guard = 0u - y.guard;
    x.mantissa = x.mantissa - y.mantissa - borrow;
    return normalise_and_finish(x, overflow);
}

Number multiply(Number a, Number b, bool& overflow)
{
    Unpacked x = unpack(a), y = unpack(b);
    if (x.exponent == 0 || y.exponent == 0)
        return Number {};
    // Shift-and-add over the 32 bits of the multiplier.
    uint32_t high = 0, low = 0;
    // Each step doubles high:low and adds x for a set bit of y, highest bit first, so the pair
    // ends as the full 64-bit product.
    for (int bit = 31; bit >= 0; --bit) {
        high = (high << 1) | (low >> 31);
        low <<= 1;
        if ((y.mantissa >> bit) & 1) {
            uint32_t before = low;
            low += x.mantissa;
            // An unsigned sum smaller than before means that low wrapped, so the carry goes into
            // high.
            high += low < before;
        }
    }
    // Two exponents each carry the bias 128, so one is taken off. For 1.5 * 1.5 the high word is
    // 0x90000000 with its top bit set, and the exponent becomes 0x81: 1.125 * 2 = 2.25.
    Unpacked r { x.negative != y.negative, x.exponent + y.exponent - 128, high, low };
    if (high & 0x80000000u)
        ++r.exponent;
    else {
        r.mantissa = (high << 1) | (low >> 31);
        r.guard = low << 1;
    }
    return finish(r, overflow);
}

// b must not be zero; the test loop skips that case before calling.
Number divide(Number a, Number b, bool& overflow)
{
    Unpacked x = unpack(a), y = unpack(b);
    if (x.exponent == 0)
        return Number {};
    uint64_t remainder = x.mantissa;
    uint32_t quotient = 0;
    int steps = 0;
    // Long division, one quotient bit a step, until the leading one reaches bit 31. That takes 32
    // steps when the mantissa of a is at least that of b, otherwise 33.
    while (!(quotient & 0x80000000u)) {
        quotient <<= 1;
        if (remainder >= y.mantissa) {
            remainder -= y.mantissa;
            quotient |= 1;
        }
        remainder <<= 1;
        ++steps;
    }
    // A 33rd step means a quotient below 1, which costs one exponent: 1 / 3 gives 0x80 - 0x81 +
    // 128 - 1 = 0x7E. The guard need only say whether the rest is below, at or above half, as
    // finish() asks nothing more.
    Unpacked r { x.negative != y.negative, x.exponent - y.exponent + 128 - (steps - 32), quotient, 0 };
    // [remainder] is now twice the final remainder.
    if (remainder > y.mantissa)
        r.guard = 0x80000001u;
    else if (remainder == y.mantissa)
        r.guard = 0x80000000u;
    return finish(r, overflow);
}

}

namespace {

// Operands that reach the corners: sparse and dense mantissas, exponents
// near each other, at the ends of the range, and integers.
Number random_operand(std::mt19937& rng)
{
    uint32_t kind = rng() % 8;
    // The random shift spreads the integers over small and large magnitudes of both signs.
    if (kind == 0)
        return I(int32_t(rng()) >> (rng() % 32));
    uint32_t mantissa = rng();
    // Keeps the sign and at most two other bits, while kind 2 sets a long run of ones that makes
    // carries likely.
    if (kind == 1)
        mantissa &= 0x80000000u | (1u << (rng() % 32)) | (1u << (rng() % 32));
    if (kind == 2)
        mantissa |= 0x7FFFFF00u;
    int exponent;
    // Exponents 1 to 12 lead to underflow and 244 to 255 to overflow. None of the ranges includes
    // 0, which would turn the operand into an integer.
    if (kind == 3)
        exponent = 1 + rng() % 12;
    else if (kind == 4)
        exponent = 244 + rng() % 12;
    else
        exponent = 0x60 + rng() % 0x40;
    return Number { mantissa, uint8_t(exponent) };
}

}

TEST(randomized_against_reference)
{
    // The fixed seed gives the same operands on each run, so a mismatch can be repeated.
    std::mt19937 rng(12345);
    int mismatches = 0;
    for (int i = 0; i < 300000; ++i) {
        Number a = random_operand(rng);
        Number b = random_operand(rng);
        if (rng() % 4 == 0) {
            // Exponents close together, so the guard word takes part.
            int e = a.is_integer() ? 0x90 : a.exponent;
            // b lands 0 to 39 places below a, clamped to 1..255 so that it stays a real.
            b = Number { uint32_t(rng()), uint8_t(std::clamp(e - int(rng() % 40), 1, 255)) };
        }
        for (int op = 0; op < 4; ++op) {
            bool overflow = false;
            Number expected;
            switch (op) {
            case 0: expected = reference::add(a, b, false, overflow); break;
            case 1: expected = reference::add(a, b, true, overflow); break;
            case 2: expected = reference::multiply(a, b, overflow); break;
            default:
                // This continue moves on to the next op of the loop; a zero divisor has no
                // reference result.
                if (b.is_zero())
                    continue;
                expected = reference::divide(a, b, overflow);
                break;
            }
            // The integer paths have rules of their own, tested above.
            if (op < 3 && a.is_integer() && b.is_integer())
                continue;
            Number got;
            int error = -1;
            try {
                switch (op) {
                case 0: got = add(a, b); break;
                case 1: got = subtract(a, b); break;
                case 2: got = multiply(a, b); break;
                default: got = divide(a, b); break;
                }
            } catch (BasicError const& e) {
                error = e.number;
            }
            // When the reference overflows, the engine must raise error 20; otherwise it must
            // raise nothing and return an equal Number.
            bool same = overflow ? error == 20 : (error == -1 && got == expected);
            // Every mismatch is counted, but only the first ten are printed.
            if (!same && ++mismatches <= 10)
                std::printf("  op %d: %s %s -> %s, expected %s%s\n", op, bytes(a).c_str(), bytes(b).c_str(),
                    bytes(got).c_str(), bytes(expected).c_str(), overflow ? " (overflow)" : "");
        }
    }
    CHECK_EQ(mismatches, 0);
}

TEST(randomized_against_long_double)
{
    // Multiplication and division round to nearest (ties set the lowest
    // bit), so they are within half a unit of the exact result.
    std::mt19937 rng(777);
    int bad = 0;
    for (int i = 0; i < 100000; ++i) {
        // Exponents from 0x70 to 0x8F keep products and quotients far from overflow and underflow,
        // so no error needs catching.
        Number a { uint32_t(rng()), uint8_t(0x70 + rng() % 32) };
        Number b { uint32_t(rng()), uint8_t(0x70 + rng() % 32) };
        long double x = to_double(a), y = to_double(b);
        Number p = multiply(a, b), q = divide(a, b);
        long double exact_p = x * y; // 64-bit product: exact
        long double ulp_p = ldexpl(1.0L, int(p.exponent) - INTEGER_EXPONENT);
        if (fabsl((long double)to_double(p) - exact_p) > ulp_p / 2)
            ++bad;
        long double exact_q = x / y;
        long double ulp_q = ldexpl(1.0L, int(q.exponent) - INTEGER_EXPONENT);
        // The reference quotient is itself rounded to a long double, so the half-unit limit gets a
        // little slack; the exact product above needs none.
        if (fabsl((long double)to_double(q) - exact_q) > ulp_q * 0.5000001L)
            ++bad;
    }
    CHECK_EQ(bad, 0);
}

ZUB_TEST_MAIN
