#include "system/time.h"

#include "core/memory.h"
#include "values/functions.h"
#include "values/strings.h"

#include <ctime>

namespace zub {

uint32_t tick_count()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

namespace {

// The month names and then the day names, three letters each.
constexpr char s_names[] = "JanFebMarAprMayJunJulAugSepOctNovDecSunMonTueWedThuFriSat";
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
    set_vb_word(vb::TIME_OFFSET, uint32_t(value) - tick_count() / 10);
}

void read_time_string(uint8_t out[TIME_STRING_LENGTH])
{
    time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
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
