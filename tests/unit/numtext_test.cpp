// Number text: the formatter under the print format @%, hexadecimal text,
// the STR$ format rule and the number reader of VAL and INPUT.

#include "core/errors.h"
#include "tests/unit/check.h"
#include "values/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

using namespace zub;

namespace {

Number I(int32_t value)
{
    return make_integer(value);
}

// The Number a program constant or VAL of [text] gives.
Number V(char const* text)
{
    return read_number(text, std::strlen(text), false);
}

std::string text_of(Number n, uint32_t format)
{
    char out[MAX_NUMBER_TEXT];
    int length = format_number(n, format, out);
    CHECK(length > 0 && length <= MAX_NUMBER_TEXT);
    return std::string(out, length);
}

std::string bytes(Number n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08X/%02X", n.mantissa, n.exponent);
    return text;
}

}

TEST(format_table)
{
    struct Case {
        Number n;
        uint32_t format;
        char const* expected;
    };
    Case const cases[] = {
        // General, 9 digits (the @% at start).
        { divide(I(1), I(3)), 0x90A, "0.333333333" },
        { divide(I(2), I(3)), 0x90A, "0.666666667" },
        { V("0.1"), 0x90A, "0.1" },
        { V("12345.678"), 0x90A, "12345.678" },
        { I(999999999), 0x90A, "999999999" },
        { V("1E9"), 0x90A, "1E9" },
        { I(1000000000), 0x90A, "1E9" },
        { I(2147483647), 0x90A, "2.14748365E9" },
        { I(INT32_MIN), 0x90A, "-2.14748365E9" },
        { V("0.0001"), 0x90A, "0.0001" },
        { V("0.00012345"), 0x90A, "0.00012345" },
        { V("0.00009999"), 0x90A, "9.999E-5" },
        { from_double(0.000099999999999), 0x90A, "0.0001" },
        // The reader keeps nine of those nines.
        { V("0.000099999999999"), 0x90A, "9.99999999E-5" },
        { V("1E38"), 0x90A, "1E38" },
        { Number { 0, 0x01 }, 0x90A, "5.87747175E-39" },
        { I(0), 0x90A, "0" },
        { I(1), 0x90A, "1" },
        { I(-1), 0x90A, "-1" },
        { to_real(I(2)), 0x90A, "2" },
        { divide(I(6), I(3)), 0x90A, "2" },
        { divide(I(7), I(2)), 0x90A, "3.5" },
        { V("1E10"), 0x90A, "1E10" },
        { V("-1.5E-10"), 0x90A, "-1.5E-10" },
        { V("123456789"), 0x90A, "123456789" },
        { V("1234567891"), 0x90A, "1.23456789E9" },
        { I(1234567890), 0x90A, "1.23456789E9" },
        { I(1234567890), 0xA0A, "1234567890" },
        { V("12345678901"), 0xB0A, "12345678900" },
        { V("12345678901"), 0xA0A, "1.23456789E10" },
        // The scaling multiplies with rounding, which reaches the tenth digit.
        { divide(I(1), I(3)), 0x00A, "0.3333333334" },
        // General with 3 digits and with 1 digit: halves round up.
        { V("999.5"), 0x30A, "1E3" },
        { V("12.25"), 0x30A, "12.3" },
        { V("2.5"), 0x10A, "3" },
        { V("0.25"), 0x10A, "0.3" },
        { V("9.5"), 0x10A, "1E1" },
        // Exponent format: the part from "E" padded to four characters.
        { V("1.5"), 0x1030A, "1.50E0  " },
        { V("-1.5E-7"), 0x1030A, "-1.50E-7 " },
        { V("1.5E-10"), 0x1030A, "1.50E-10" },
        { V("1.5"), 0x1000A, "1.5E0  " },
        { V("123456"), 0x10C0A, "1.23456000000E5  " },
        { V("999.96"), 0x1040A, "1.000E3  " },
        { I(0), 0x1030A, "0.00E0  " },
        { I(0), 0x1000A, "0E0  " },
        // Fixed format.
        { V("12345678.9"), 0x2020A, "12345678.90" },
        { V("123456789.1"), 0x2020A, "1.234567891E8" },
        { V("1E8"), 0x2020A, "1E8" },
        { V("-0.001"), 0x2020A, "-0.00" },
        { V("0.0051"), 0x2020A, "0.01" },
        // 5/1000 is a little below 0.005 in binary.
        { V("0.005"), 0x2020A, "0.00" },
        { V("0.0049"), 0x2020A, "0.00" },
        { V("1E5"), 0x2040A, "100000.0000" },
        { V("1E6"), 0x2040A, "1E6" },
        { V("3.14159"), 0x2000A, "3" },
        { V("0.5"), 0x2000A, "1" },
        { V("0.4"), 0x2000A, "0" },
        { V("9.999"), 0x2020A, "10.00" },
        { I(0), 0x2020A, "0.00" },
        { I(-42), 0x2030A, "-42.000" },
    };
    for (auto const& c : cases)
        CHECK_EQ(text_of(c.n, c.format), std::string(c.expected));
}

TEST(str_format_rule)
{
    // STR$ ignores @% until its byte 3 is set.
    CHECK_EQ(str_format(0x90A), uint32_t(0x900));
    CHECK_EQ(str_format(0x2020A), uint32_t(0x900));
    CHECK_EQ(str_format(0x0102020A), uint32_t(0x0102020A));
    CHECK_EQ(text_of(divide(I(1), I(3)), str_format(0x0102020A)), "0.33");
    CHECK_EQ(text_of(divide(I(1), I(3)), str_format(0x2020A)), "0.333333333");
}

TEST(hexadecimal)
{
    struct Case {
        int32_t value;
        char const* expected;
    };
    Case const cases[] = {
        { 255, "FF" }, { -1, "FFFFFFFF" }, { 0, "0" }, { 16, "10" },
        { INT32_MIN, "80000000" }, { 0x0ABCDEF0, "ABCDEF0" },
    };
    for (auto const& c : cases) {
        char out[8];
        int length = format_hex(c.value, out);
        CHECK_EQ(std::string(out, length), std::string(c.expected));
    }
    char out[8];
    int length = format_hex(from_double(4294967295.0), out);
    CHECK_EQ(std::string(out, length), "FFFFFFFF");
}

TEST(reading_numbers)
{
    struct Case {
        char const* text;
        char const* expected;
    };
    Case const cases[] = {
        { "   -12abc", "FFFFFFF4/00" },
        { "&FF", "00000000/00" },
        { "1E3", "7A000000/89" },
        { "", "00000000/00" },
        { "   ", "00000000/00" },
        { "-", "00000000/00" },
        { "+5", "00000005/00" },
        { "007", "00000007/00" },
        { "1E0", "00000001/00" },
        { "1.0", "00000000/80" },
        { "2147483647", "7FFFFFFF/00" },
        { "2147483648", "00000000/9F" },
        { "-2147483648", "80000000/9F" },
        // The tenth digit no longer fits 32 bits and counts as a power of ten.
        { "4294967296", "7FFFFFFA/9F" },
        { ".5", "00000000/7F" },
        { "1.5.5", "40000000/80" },
        { "1e3", "00000001/00" },
        { "1E-150", "00000000/00" },
        { "12345678901234567890", "2B54A98D/BF" },
    };
    for (auto const& c : cases)
        CHECK_EQ(bytes(V(c.text)), std::string(c.expected));
    CHECK_EQ(bytes(read_number("1e3", 3, true)), "7A000000/89");
    try {
        V("1E39");
        CHECK(false);
    } catch (BasicError const& e) {
        CHECK_EQ(int(e.number), 20);
    }
}

TEST(ten_digits)
{
    // With ten digits the text is within a few units of its tenth digit of
    // the value: the scaling steps round, and so do the table entries.
    std::mt19937 rng(99);
    int bad = 0;
    for (int i = 0; i < 20000; ++i) {
        Number n { uint32_t(rng()), uint8_t(0x02 + rng() % 0xFC) };
        std::string text = text_of(n, 0xA0A);
        long double x = to_double(n);
        long double printed = strtold(text.c_str(), nullptr);
        long double unit = powl(10.0L, floorl(log10l(fabsl(x))) - 9);
        if (!(fabsl(printed - x) < 7 * unit) && ++bad <= 3)
            std::printf("  %s for %.15Lg\n", text.c_str(), x);
    }
    CHECK_EQ(bad, 0);
}

ZUB_TEST_MAIN
