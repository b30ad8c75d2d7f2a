/*
 * Keeps TIME as the monotonic millisecond clock in centiseconds plus a stored offset, and turns
 * the real-time clock into fixed-length text and back. Setting TIME changes only the offset in the
 * variable block, which the next read adds. Setting the clock from text starts from the current
 * local fields, lets the parser replace those the text gives, checks the result and only then
 * touches the system clock. Formatter and parser share one table of names.
 */
#include "system/time.h"

#include "core/memory.h"
#include "values/functions.h"
#include "values/strings.h"

#include <algorithm>
#include <ctime>

namespace zub {

uint32_t tick_count()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened first, so the product keeps all its bits and only the final cast
    // wraps, after about 49.7 days.
    return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

namespace {

// The month names and then the day names, three letters each.
constexpr char s_names[] = "JanFebMarAprMayJunJulAugSepOctNovDecSunMonTueWedThuFriSat";
// 12 months and 7 days of three letters make 57; the day names therefore start at 36, which
// read_time_string relies on.
static_assert(sizeof s_names - 1 == 57);

void two_digits(uint8_t* out, int value)
{
    out[0] = uint8_t('0' + value / 10 % 10);
    out[1] = uint8_t('0' + value % 10);
}

}

int32_t read_time()
{
    return int32_t(tick_count() / 10 + vb_word(vb::TIME_OFFSET));
}

void write_time(int32_t value)
{
    // The difference may wrap: at 5000 ms, setting 100 stores 100 - 500 modulo 2^32, and read_time
    // adds 500 back to give 100.
    set_vb_word(vb::TIME_OFFSET, uint32_t(value) - tick_count() / 10);
}

void read_time_string(uint8_t out[TIME_STRING_LENGTH])
{
    // The same clock as the date records of GetLocalTime: time() reads a
    // coarser one, which can lag a second boundary by a tick.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    // tm_wday counts from Sunday as 0, so Wednesday (3) is found at 36 + 9 = 45.
    char const* day = s_names + 36 + 3 * local.tm_wday;
    char const* month = s_names + 3 * local.tm_mon;
    int year = local.tm_year + 1900;
    out[0] = uint8_t(day[0]);
    out[1] = uint8_t(day[1]);
    out[2] = uint8_t(day[2]);
    out[3] = '.';
    two_digits(out + 4, local.tm_mday);
    out[6] = ' ';
    out[7] = uint8_t(month[0]);
    out[8] = uint8_t(month[1]);
    out[9] = uint8_t(month[2]);
    out[10] = ' ';
    two_digits(out + 11, year / 100);
    two_digits(out + 13, year % 100);
    out[15] = ',';
    two_digits(out + 16, local.tm_hour);
    out[18] = ':';
    two_digits(out + 19, local.tm_min);
    out[21] = ':';
    two_digits(out + 22, local.tm_sec);
}

namespace {

bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// A decimal number at [i], then the spaces after it.
int read_number(uint8_t const* text, uint32_t length, uint32_t& i)
{
    int64_t value = 0;
    while (i < length && is_digit(text[i])) {
        // The cap keeps a long run of digits from overflowing; for a year, day or time it is still
        // far out of range, so write_time_string refuses it.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1000000);
        ++i;
    }
    while (i < length && text[i] == ' ')
        ++i;
    return int(value);
}

}

void parse_clock_setting(uint8_t const* text, uint32_t length, ClockFields& fields)
{
    uint32_t i = 0;
    for (;;) {
        while (i < length && !is_digit(text[i]))
            ++i;
        if (i == length)
            return;
        int number = read_number(text, length, i);
        // A colon after a number makes it the hour, otherwise it is a day. "5 Mar 2024,10:30"
        // gives day 5, month 3 and year 2024, then the loop skips the comma and reads the time.
        if (i < length && text[i] == ':') {
            ++i;
            fields.hour = number;
            fields.minute = read_number(text, length, i);
            if (i < length && text[i] == ':') {
                ++i;
                int second = read_number(text, length, i);
                // Seconds count only when they end the text: "10:30:15x" sets hour and minute but
                // keeps the old seconds.
                if (i == length) {
                    fields.second = second;
                    fields.millisecond = 0;
                }
            }
            return;
        }
        fields.day = number;
        if (length - i < 3)
            return;
        char name[3] = { char(text[i] | 0x20), char(text[i + 1]), char(text[i + 2]) };
        int month = -1;
        for (int m = 0; m < 12; ++m) {
            char const* candidate = s_names + 3 * m;
            if (name[0] == (candidate[0] | 0x20) && name[1] == candidate[1] && name[2] == candidate[2])
                month = m;
        }
        if (month < 0)
            return;
        i += 3;
        fields.month = month + 1;
        while (i < length && text[i] == ' ')
            ++i;
        // No century is added: "24" stays year 24, which write_time_string refuses.
        if (i < length && is_digit(text[i]))
            fields.year = read_number(text, length, i);
    }
}

void write_time_string(uint8_t const* text, uint32_t length)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    ClockFields fields { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 1000000) };
    parse_clock_setting(text, length, fields);
    // The fields must make a real date and time: a day past the end of its
    // month, or 25 o'clock, is refused as the system refuses it.
    static constexpr int s_month_days[12] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (fields.year % 4 == 0 && fields.year % 100 != 0) || fields.year % 400 == 0;
    // The month is checked before it indexes the table. February's 29 drops to 28 outside leap
    // years.
    if (fields.year < 1601 || fields.year > 30827 || fields.month < 1 || fields.month > 12 || fields.day < 1
        || fields.day > s_month_days[fields.month - 1] - (fields.month == 2 && !leap ? 1 : 0)
        || fields.hour > 23 || fields.minute > 59 || fields.second > 59)
        return;
    tm wanted {};
    wanted.tm_year = fields.year - 1900;
    wanted.tm_mon = fields.month - 1;
    wanted.tm_mday = fields.day;
    wanted.tm_hour = fields.hour;
    wanted.tm_min = fields.minute;
    wanted.tm_sec = fields.second;
    // A negative value makes mktime work out itself whether summer time applies.
    wanted.tm_isdst = -1;
    time_t seconds = mktime(&wanted);
    if (seconds == time_t(-1))
        return;
    timespec setting { seconds, long(fields.millisecond) * 1000000 };
    // Refused without the right to set the clock; the result is not
    // looked at, as the statement raises no error.
    (void)clock_settime(CLOCK_REALTIME, &setting);
}

Packed fn_time(uint8_t const*& p)
{
    if (*p == '$') {
        ++p;
        uint8_t* acc = string_accumulator();
        read_time_string(acc);
        return pack_string(StringRef { acc, TIME_STRING_LENGTH });
    }
    return pack_integer(read_time());
}

}
