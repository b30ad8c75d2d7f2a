#pragma once
// TIME and TIME$: the centisecond counter programs read and set, and the
// local date and time as text.

#include <cstdint>

namespace zub {

// Length of the TIME$ text: Day.DD Mon YYYY,HH:MM:SS.
constexpr uint32_t TIME_STRING_LENGTH = 24;

// Milliseconds since the system started, wrapping at 2^32 like the tick
// count TIME has always followed.
uint32_t tick_count();

// The TIME value: the system's 32-bit millisecond tick count divided by 10,
// plus the TIME offset of the variable block, modulo 2^32.
int32_t read_time();

// Sets the TIME offset so that TIME reads [value] at once.
void write_time(int32_t value);

// Writes the TIME$ text of the local time now into [out].
void read_time_string(uint8_t out[TIME_STRING_LENGTH]);

// A local date and time as TIME$ = sets it.
struct ClockFields {
    int year, month, day; // month 1 to 12
    int hour, minute, second, millisecond;
};

// Reads the date, the time or both from the [length] characters at [text]
// into [fields], which hold the current local time beforehand: every field
// the text does not give keeps its value. A date is a day, a month name
// (first letter of either case, the others small) and a year as written; a
// time is hours:minutes[:seconds], and it ends the text. Scanning stops
// where the text stops making sense, keeping what was read before.
void parse_clock_setting(uint8_t const* text, uint32_t length, ClockFields& fields);

// TIME$ = [text]: sets the system's clock to the local time the text gives.
// Without the right to set the clock, or for an impossible date, nothing
// changes and no error is raised.
void write_time_string(uint8_t const* text, uint32_t length);

}
