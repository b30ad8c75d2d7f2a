#include "files/serial.h"

#include "core/errors.h"

#include <unistd.h>

namespace zub {

// FIXME: serial ports are not opened yet: every device name gives 0.
int open_serial(std::string const&)
{
    return -1;
}

void close_serial(int handle)
{
    close(handle);
}

uint8_t serial_get(int)
{
    raise(Error::InvalidChannel);
}

void serial_put(int, uint8_t)
{
    raise(Error::InvalidChannel);
}

uint32_t serial_waiting(int)
{
    return 0;
}

}
