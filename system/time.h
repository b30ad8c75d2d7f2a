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

}
