#pragma once
// Serial ports as channels 1 to 4: a device name COM1: to COM4:, optionally
// followed by settings, opens the matching serial device of this system.

#include <cstdint>
#include <string>

namespace zub {

// Opens and configures the device named [name] (its first four characters
// the device, the whole name with the settings after the colon): the
// handle, or -1 when it cannot be opened or configured.
int open_serial(std::string const& name);

void close_serial(int handle);

// One byte read (waiting for it) or written; a failure, Escape or quit
// while waiting, raises a file error.
uint8_t serial_get(int handle);
void serial_put(int handle, uint8_t byte);

// The number of bytes waiting to be read.
uint32_t serial_waiting(int handle);

}
