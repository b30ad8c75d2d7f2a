#include "values/numtext.h"

#include "values/literals.h"

namespace zub {

namespace {

constexpr int DIGITS = 10;
constexpr int MAX_DIGIT_SETTING = 127;

// The ten significant digits of a value and its decimal exponent X, so that
// the value is d0.d1d2...d9 * 10^X. Places beyond the tenth read as 0.
struct Digits {
    char d[DIGITS];
    int exponent;

    char at(int i) const { return i >= 0 && i < DIGITS ? d[i] : '0'; }
};

// The smallest k whose table entry has an exponent byte above [limit].
int power_above(int limit)
{
    int k = 0;
    while (power_of_ten(k).exponent <= limit)
        ++k;
    return k;
}

// Scales the positive real [v] into 10^9..10^10 with the power-of-ten table
// and takes the digits of its integer part.
Digits decimal_digits(Number v)
{
    int exponent10 = 0;
    while (v.exponent >= 0xA1) {
        int k = power_above(v.exponent - 32);
        v = divide(v, power_of_ten(k));
        exponent10 += k;
    }
    while (v.exponent < 0x9B) {
        int k = v.exponent <= 0x1E ? 20 : power_above(283 - v.exponent);
        v = multiply(v, power_of_ten(k));
        exponent10 -= k;
    }
    uint64_t mantissa = v.mantissa | MANTISSA_TOP;
    int binary = v.exponent;
    if (compare(v, power_of_ten(9)) < 0) {
        // Times 10 on the mantissa: plus a quarter of itself (its two lowest
        // bits dropped), exponent up by 3; a carry makes a 33rd bit.
        mantissa += mantissa >> 2;
        binary += 3;
        --exponent10;
    }
    uint64_t integer = binary >= INTEGER_EXPONENT ? mantissa << (binary - INTEGER_EXPONENT)
                                                  : mantissa >> (INTEGER_EXPONENT - binary);
    Digits digits;
    for (int i = DIGITS - 1; i >= 0; --i) {
        digits.d[i] = char('0' + integer % 10);
        integer /= 10;
    }
    digits.exponent = 9 + exponent10;
    return digits;
}

// Keeps [count] significant digits (0 < count < 10), rounding half up on the
// first dropped digit; a carry out of the first digit raises the exponent.
void round_digits(Digits& digits, int count)
{
    bool up = digits.d[count] >= '5';
    for (int i = count; i < DIGITS; ++i)
        digits.d[i] = '0';
    if (!up)
        return;
    for (int i = count - 1; i >= 0; --i) {
        if (digits.d[i] != '9') {
            ++digits.d[i];
            return;
        }
        digits.d[i] = '0';
    }
    digits.d[0] = '1';
    ++digits.exponent;
}

// The number of significant digits left when trailing zeros are dropped
// from the first [limit] (at least 1).
int significant(Digits const& digits, int limit)
{
    int count = limit < DIGITS ? limit : DIGITS;
    while (count > 1 && digits.d[count - 1] == '0')
        --count;
    return count;
}

// First digit, "." and the rest of [count] digits, "E", the exponent; in the
// exponent format [pad] makes the part from "E" at least four wide.
char* write_exponent_form(char* p, Digits const& digits, int count, bool pad)
{
    *p++ = digits.at(0);
    if (count > 1) {
        *p++ = '.';
        for (int i = 1; i < count; ++i)
            *p++ = digits.at(i);
    }
    char* e = p;
    *p++ = 'E';
    int x = digits.exponent;
    if (x < 0) {
        *p++ = '-';
        x = -x;
    }
    if (x >= 10)
        *p++ = char('0' + x / 10);
    *p++ = char('0' + x % 10);
    if (pad) {
        while (p - e < 4)
            *p++ = ' ';
    }
    return p;
}

// The digits with the point in its place and [decimals] places after it;
// "0" before the point for values below 1.
char* write_fixed_form(char* p, Digits const& digits, int decimals)
{
    int x = digits.exponent;
    if (x < 0) {
        *p++ = '0';
    } else {
        for (int i = 0; i <= x; ++i)
            *p++ = digits.at(i);
    }
    if (decimals > 0) {
        *p++ = '.';
        for (int j = 1; j <= decimals; ++j)
            *p++ = digits.at(x + j);
    }
    return p;
}

// The general layout with [count] digits (trailing zeros already dropped by
// the caller through [shown]): exponent form when X <= -5 or X >= [n].
char* write_general(char* p, Digits const& digits, int n, int shown)
{
    int x = digits.exponent;
    if (x <= -5 || x >= n)
        return write_exponent_form(p, digits, shown, false);
    int decimals = shown - x - 1;
    return write_fixed_form(p, digits, decimals > 0 ? decimals : 0);
}

// Fixed format with [decimals] places when they fit in ten digits.
char* write_fixed(char* p, Digits digits, int decimals)
{
    int count = digits.exponent + 1 + decimals;
    if (count <= 0) {
        // Rounding at a place above the first digit: up to one unit of the
        // last decimal, or zero.
        bool up = count == 0 && digits.d[0] >= '5';
        for (int i = 0; i < DIGITS; ++i)
            digits.d[i] = '0';
        if (up) {
            digits.d[0] = '1';
            digits.exponent = -decimals;
        } else {
            digits.exponent = 0;
        }
    } else if (count < DIGITS) {
        round_digits(digits, count);
    }
    return write_fixed_form(p, digits, decimals);
}

}

int format_number(Number n, uint32_t format, char* out)
{
    int setting = (format >> 8) & 0xFF;
    if (setting > MAX_DIGIT_SETTING)
        setting = MAX_DIGIT_SETTING;
    uint8_t kind = uint8_t(format >> 16);

    char* p = out;
    Number v = to_real(n);
    if (v.is_negative()) {
        *p++ = '-';
        v.mantissa &= ~MANTISSA_TOP;
    }
    Digits digits;
    if (v.is_zero()) {
        for (char& d : digits.d)
            d = '0';
        digits.exponent = 0;
    } else {
        digits = decimal_digits(v);
    }

    if (kind == print_format::EXPONENT) {
        int count = setting;
        if (count == 0)
            count = significant(digits, DIGITS);
        else if (count < DIGITS)
            round_digits(digits, count);
        p = write_exponent_form(p, digits, count, true);
    } else if (kind == print_format::FIXED) {
        int whole = digits.exponent + 1 > 1 ? digits.exponent + 1 : 1;
        if (whole + setting <= DIGITS)
            p = write_fixed(p, digits, setting);
        else
            p = write_general(p, digits, setting == 0 ? DIGITS : setting, significant(digits, DIGITS));
    } else {
        int count = setting == 0 ? DIGITS : setting;
        if (count < DIGITS)
            round_digits(digits, count);
        p = write_general(p, digits, count, significant(digits, count));
    }
    return int(p - out);
}

int format_hex(int32_t value, char* out)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    uint32_t v = uint32_t(value);
    int length = 1;
    while (length < 8 && (v >> (4 * length)) != 0)
        ++length;
    for (int i = length - 1; i >= 0; --i) {
        out[i] = HEX[v & 15];
        v >>= 4;
    }
    return length;
}

Number read_number(char const* text, size_t length, bool lower_case)
{
    // A copy ended with CR, so the reader needs no length.
    uint8_t work[MAX_NUMBER_TEXT + 2];
    if (length > MAX_NUMBER_TEXT)
        length = MAX_NUMBER_TEXT;
    for (size_t i = 0; i < length; ++i)
        work[i] = uint8_t(text[i]);
    work[length] = '\r';

    uint8_t const* p = work;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!((*p >= '0' && *p <= '9') || *p == '.'))
        return Number {};
    Number value = read_decimal(p, lower_case);
    return negative ? negate(value) : value;
}

}
