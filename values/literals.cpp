#include "values/literals.h"

#include "core/errors.h"
#include "core/memory.h"
#include "program/quoted.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

// The real form of the unsigned [u] (integer 0 for 0).
Number unsigned_to_real(uint32_t u)
{
    if (u == 0)
        return make_integer(0);
    int shift = __builtin_clz(u);
    return Number { (u << shift) & 0x7FFFFFFFu, uint8_t(0x9F - shift) };
}

inline bool lower_case_option()
{
    return (g_variable_block[vb::OPTIONS] & OPTION_LOWER_CASE) != 0;
}

}

Number read_hex(uint8_t const*& p)
{
    bool lower = lower_case_option();
    uint32_t value = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
        uint8_t c = *p;
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (lower && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        value = value << 4 | d;
    }
    if (digits == 0)
        raise(Error::BadHexOrBinary);
    return make_integer(int32_t(value));
}

Number read_binary(uint8_t const*& p)
{
    uint32_t value = 0;
    int digits = 0;
    for (; *p == '0' || *p == '1'; ++p, ++digits)
        value = value << 1 | uint32_t(*p - '0');
    if (digits == 0)
        raise(Error::BadHexOrBinary);
    return make_integer(int32_t(value));
}

StringRef read_string_constant(uint8_t const*& p)
{
    uint8_t const* start = p;
    uint8_t const* q = first_quote(p);
    if (q[1] != '"') {
        p = q + 1;
        return StringRef { start, uint32_t(q - start) };
    }
    uint8_t* acc = string_accumulator();
    uint32_t length = 0;
    scan_quoted(p, [&](uint8_t c) {
        if (length == MAX_STRING)
            raise(Error::StringTooLong);
        acc[length++] = c;
    });
    return StringRef { acc, length };
}

// A decimal constant at [p]. Up to nine digits with nothing after them
// that could continue the constant are an integer read at once; anything
// else takes the full reader. The value is remembered unless an "e" in or
// after it would be read differently once the lower-case option changes.
Packed decimal_constant(uint8_t const*& p)
{
    uint8_t const* start = p;
    uint8_t const* q = p;
    uint32_t value = 0;
    Packed v;
    for (int i = 0;; ++i) {
        uint32_t d = uint32_t(*q) - '0';
        if (d > 9) {
            uint8_t c = *q;
            if (c == '.' || c == 'E' || c == 'e') {
                v = pack_number(read_decimal(p, lower_case_option()));
                q = p;
                break;
            }
            p = q;
            v = pack_integer(int32_t(value));
            break;
        }
        if (i == 9) {
            v = pack_number(read_decimal(p, lower_case_option()));
            q = p;
            break;
        }
        value = value * 10 + d;
        ++q;
    }
    if (std::memchr(start, 'e', size_t(q - start) + 1) == nullptr)
        remember_constant(start, q, v);
    return v;
}

// A hexadecimal constant, [p] after the "&"; remembered unless a lower-case
// letter in or after it would be read differently once the lower-case
// option changes.
Packed hex_constant(uint8_t const*& p)
{
    uint8_t const* start = p - 1;
    Packed v = pack_number(read_hex(p));
    for (uint8_t const* q = start + 1; q <= p; ++q) {
        if (*q >= 'a' && *q <= 'f')
            return v;
    }
    remember_constant(start, p, v);
    return v;
}

Number read_decimal(uint8_t const*& p, bool lower_case)
{
    uint8_t const* q = p;
    uint32_t mantissa = 0;
    int scale = 0; // dropped digits less fraction digits kept
    bool real = false;
    bool dropped = false;
    for (;; ++q) {
        uint32_t d = uint32_t(*q) - '0';
        if (d > 9)
            break;
        if (!dropped && mantissa <= (0xFFFFFFFFu - d) / 10)
            mantissa = mantissa * 10 + d;
        else {
            dropped = true;
            ++scale;
        }
    }
    if (*q == '.') {
        real = true;
        for (++q;; ++q) {
            uint32_t d = uint32_t(*q) - '0';
            if (d > 9)
                break;
            // A fraction digit that no longer fits counts as dropped and as
            // a fraction digit at once, which leaves the scale alone.
            if (!dropped && mantissa <= (0xFFFFFFFFu - d) / 10) {
                mantissa = mantissa * 10 + d;
                --scale;
            } else
                dropped = true;
        }
    }
    int exponent = 0;
    if (*q == 'E' || (lower_case && *q == 'e')) {
        ++q;
        bool negative = false;
        if (*q == '-') {
            negative = true;
            ++q;
        } else if (*q == '+')
            ++q;
        int digits = 0;
        for (; *q >= '0' && *q <= '9'; ++q, ++digits) {
            if (digits < 2)
                exponent = exponent * 10 + (*q - '0');
        }
        // Three or more exponent digits count as 100, which is out of range
        // either way.
        if (digits >= 3)
            exponent = 100;
        if (negative)
            exponent = -exponent;
    }
    p = q;
    if (!real && !dropped && exponent == 0 && mantissa < 0x80000000u) [[likely]]
        return make_integer(int32_t(mantissa));
    int k = exponent + scale;
    if (k > 38)
        raise(Error::NumberTooBig);
    Number value = unsigned_to_real(mantissa);
    if (k > 0)
        return multiply(value, power_of_ten(k));
    for (; k < -38; k += 38)
        value = divide(value, power_of_ten(38));
    if (k < 0)
        value = divide(value, power_of_ten(-k));
    return value;
}

Packed binary_constant(uint8_t const*& p)
{
    uint8_t const* start = p++;
    Packed v = pack_number(read_binary(p));
    remember_constant(start, p, v);
    return v;
}

Packed string_constant(uint8_t const*& p)
{
    uint8_t const* start = p++;
    StringRef s = read_string_constant(p);
    Packed v = pack_string(s);
    // Only text without doubled quotes is the constant itself.
    if (s.text == start + 1)
        remember_constant(start, p, v);
    return v;
}

}
