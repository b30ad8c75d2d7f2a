/*
 * Opens serial ports as raw, non-blocking terminals and moves single bytes through them.
 * open_serial picks the device from the name, lets one of two settings parsers edit a copy of the
 * terminal attributes, and applies that copy only when all of it was understood. Reading and
 * writing try the system call first and wait in short steps only when the port is not ready, so
 * Escape or quit can end a wait. The handle is the only state, kept by the caller until
 * close_serial.
 */
#include "files/serial.h"

#include "core/errors.h"
#include "core/memory.h"
#include "files/file_error.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zub {

namespace {

// The longest a single poll lasts, and so about how long Escape or quit can go unnoticed during a
// wait.
constexpr int WAIT_STEP_MS = 100;

// The device of port [n] (1 to 4): ZUBRUN_COMn names one in the
// environment, else the n-th serial port of this system.
std::string device_path(int n)
{
    std::string variable = "ZUBRUN_COM" + std::to_string(n);
    // A variable that is set but empty counts as not set. Port 1 then falls back to /dev/ttyS0, as
    // the system counts from 0.
    if (char const* path = std::getenv(variable.c_str()); path && *path)
        return path;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string upper(std::string text)
{
    // The cast matters: toupper is undefined for the negative values a plain char can have.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool speed_of(std::string const& text, speed_t& speed)
{
    struct Rate {
        char const* text;
        speed_t speed;
    };
    // The two-digit forms are the short names of the classic rates.
    static constexpr Rate s_rates[] = {
        { "11", B110 }, { "30", B300 }, { "60", B600 }, { "12", B1200 }, { "24", B2400 },
        { "48", B4800 }, { "96", B9600 }, { "19", B19200 },
        { "110", B110 }, { "300", B300 }, { "600", B600 }, { "1200", B1200 }, { "2400", B2400 },
        { "4800", B4800 }, { "9600", B9600 }, { "19200", B19200 }, { "38400", B38400 },
        { "57600", B57600 }, { "115200", B115200 }, { "230400", B230400 },
    };
    // The text must match an entry exactly, so a rate outside the table is refused, and the speed
    // is then left as it was.
    for (Rate const& rate : s_rates) {
        if (text == rate.text) {
            speed = rate.speed;
            return true;
        }
    }
    return false;
}

bool set_parity(termios& t, char parity)
{
    // All three bits are cleared first, so a new choice replaces the old one. Together with
    // PARENB, CMSPAR makes the parity bit constant: mark with PARODD, space without it.
    t.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case 'N':
        return true;
    case 'E':
        t.c_cflag |= PARENB;
        return true;
    case 'O':
        t.c_cflag |= PARENB | PARODD;
        return true;
    case 'M':
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        return true;
    case 'S':
        t.c_cflag |= PARENB | CMSPAR;
        return true;
    default:
        return false;
    }
}

bool set_data_bits(termios& t, std::string const& bits)
{
    tcflag_t size;
    if (bits == "5")
        size = CS5;
    else if (bits == "6")
        size = CS6;
    else if (bits == "7")
        size = CS7;
    else if (bits == "8")
        size = CS8;
    else
        return false;
    // CSIZE is a field of several bits, so the old size is cleared before the new one is put in;
    // adding the bits alone could give a mixture of both.
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | size;
    return true;
}

bool set_stop_bits(termios& t, std::string const& bits)
{
    // One and a half stop bits are sent as two.
    if (bits == "1")
        t.c_cflag &= ~tcflag_t(CSTOPB);
    else if (bits == "2" || bits == "1.5")
        t.c_cflag |= CSTOPB;
    else
        return false;
    return true;
}

// Returns whether the word was understood; the setting itself goes to the second argument, which
// is changed only on success.
bool on_off(std::string const& value, bool& on)
{
    if (value == "ON") {
        on = true;
        return true;
    }
    if (value == "OFF") {
        on = false;
        return true;
    }
    return false;
}

// The short form: baud[,parity[,data[,stop[,x|p]]]].
bool apply_short_form(termios& t, std::string const& settings)
{
    std::string fields[5];
    int count = 0;
    // "9600,,7" gives the fields "9600", "" and "7". The test allows the position to equal the
    // length, so a comma at the end yields one more empty field.
    for (size_t at = 0; at <= settings.size() && count < 5;) {
        size_t comma = settings.find(',', at);
        if (comma == std::string::npos)
            comma = settings.size();
        std::string field = settings.substr(at, comma - at);
        while (!field.empty() && field.front() == ' ')
            field.erase(0, 1);
        while (!field.empty() && field.back() == ' ')
            field.pop_back();
        fields[count++] = field;
        at = comma + 1;
        if (comma == settings.size())
            break;
    }
    speed_t speed;
    // The rate is the one field that must be there: an empty one matches no entry and the settings
    // are refused.
    if (!speed_of(fields[0], speed))
        return false;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // An empty field keeps what the attributes already hold, which after open_serial's raw mode is
    // no parity and 8 data bits.
    if (count > 1 && !fields[1].empty() && (fields[1].size() != 1 || !set_parity(t, fields[1][0])))
        return false;
    if (count > 2 && !fields[2].empty() && !set_data_bits(t, fields[2]))
        return false;
    if (count > 3 && !fields[3].empty() && !set_stop_bits(t, fields[3]))
        return false;
    if (count > 4 && !fields[4].empty()) {
        if (fields[4] == "X")
            t.c_iflag |= IXON | IXOFF;
        else if (fields[4] == "P")
            t.c_cflag |= CRTSCTS;
        else
            return false;
    }
    return true;
}

// The keyword form: BAUD=, PARITY=, DATA=, STOP=, XON=, OCTS=, and the
// other handshake words, which are accepted.
bool apply_keywords(termios& t, std::string const& settings)
{
    size_t at = 0;
    // Words are separated by spaces and taken in turn, so a key given twice keeps its last value.
    // "BAUD=9600 PARITY=E" gives two words, the first split at position 4. A space after the
    // equals sign leaves the value empty, which is refused for the keys that are applied.
    while (at < settings.size()) {
        while (at < settings.size() && settings[at] == ' ')
            ++at;
        if (at == settings.size())
            break;
        size_t end = settings.find(' ', at);
        if (end == std::string::npos)
            end = settings.size();
        std::string word = settings.substr(at, end - at);
        at = end;
        size_t equals = word.find('=');
        if (equals == std::string::npos)
            return false;
        std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        bool on;
        if (key == "BAUD") {
            speed_t speed;
            if (!speed_of(value, speed))
                return false;
            cfsetispeed(&t, speed);
            cfsetospeed(&t, speed);
        } else if (key == "PARITY") {
            if (value.size() != 1 || !set_parity(t, value[0]))
                return false;
        } else if (key == "DATA") {
            if (!set_data_bits(t, value))
                return false;
        } else if (key == "STOP") {
            if (!set_stop_bits(t, value))
                return false;
        } else if (key == "XON") {
            if (!on_off(value, on))
                return false;
            if (on)
                t.c_iflag |= IXON | IXOFF;
            else
                t.c_iflag &= ~tcflag_t(IXON | IXOFF);
        } else if (key == "OCTS") {
            if (!on_off(value, on))
                return false;
            if (on)
                t.c_cflag |= CRTSCTS;
            else
                t.c_cflag &= ~tcflag_t(CRTSCTS);
        } else if (key == "TO" || key == "ODSR" || key == "IDSR" || key == "DTR" || key == "RTS") {
            // Time-outs and the remaining lines are left to the device.
        } else {
            return false;
        }
    }
    return true;
}

// Applies the settings after the colon of [name] to [t].
bool apply_settings(termios& t, std::string const& name)
{
    // Five characters cover a prefix such as "COM1:". Upper case is made here once, so the parsers
    // compare with capitals only.
    std::string settings = upper(name.substr(5));
    size_t first = settings.find_first_not_of(' ');
    // With nothing after the prefix, the port keeps the speed it already had.
    if (first == std::string::npos)
        return true;
    settings = settings.substr(first);
    // One equals sign anywhere selects the keyword form, as the short form has none.
    if (settings.find('=') != std::string::npos)
        return apply_keywords(t, settings);
    return apply_short_form(t, settings);
}

// Waits until [handle] is ready for [events], in steps, ending the wait
// when Escape is pending or quit has been requested: false then.
bool wait_ready(int handle, short events)
{
    for (;;) {
        pollfd p { handle, events, 0 };
        int n = poll(&p, 1, WAIT_STEP_MS);
        // A hang-up or device error also counts as ready; the caller's next read or write then
        // meets it.
        if (n > 0)
            return true;
        // A signal that interrupts the wait is no error: the flags are looked at and the wait goes
        // on.
        if (n < 0 && errno != EINTR)
            raise_file_error(errno);
        if (host_flags() & (host_flag::ESCAPE | host_flag::QUIT))
            return false;
    }
}

}

int open_serial(std::string const& name)
{
    std::string device = upper(name.substr(0, 4));
    // For a name of just three letters, position 3 reads the string's closing zero, which is below
    // '1' and so refused.
    if (device.compare(0, 3, "COM") != 0 || device[3] < '1' || device[3] > '4')
        return -1;
    // O_NONBLOCK keeps the open from waiting for a carrier and makes later reads and writes return
    // at once, on which the waiting loops rely. O_NOCTTY keeps the port from becoming the
    // controlling terminal.
    int handle = open(device_path(device[3] - '0').c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return -1;
    termios t;
    if (tcgetattr(handle, &t) != 0) {
        close(handle);
        return -1;
    }
    tcflush(handle, TCIOFLUSH);
    // Raw mode comes before the settings, because it sets 8 bits without parity and would undo
    // what they chose.
    cfmakeraw(&t);
    // CLOCAL ignores the modem status lines, so a cable without them works; CREAD turns the
    // receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    if (!apply_settings(t, name) || tcsetattr(handle, TCSANOW, &t) != 0) {
        close(handle);
        return -1;
    }
    return handle;
}

void close_serial(int handle)
{
    close(handle);
}

uint8_t serial_get(int handle)
{
    for (;;) {
        uint8_t byte;
        // The read is tried before any wait, so a byte that has already arrived is returned
        // without a poll.
        ssize_t n = read(handle, &byte, 1);
        if (n == 1)
            return byte;
        // Nothing to read where a byte was said to be ready: the other end
        // has gone.
        if (n == 0)
            raise(Error::DeviceFault);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            raise_file_error(errno);
        if (!wait_ready(handle, POLLIN)) {
            // The wait was given up: what is still coming is dropped.
            tcflush(handle, TCIFLUSH);
            raise(Error::UnknownError);
        }
    }
}

void serial_put(int handle, uint8_t byte)
{
    for (;;) {
        ssize_t n = write(handle, &byte, 1);
        if (n == 1)
            return;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            raise_file_error(errno);
        if (!wait_ready(handle, POLLOUT)) {
            // Giving up drops all output still queued for the port, including bytes that earlier
            // calls had handed over.
            tcflush(handle, TCOFLUSH);
            raise(Error::UnknownError);
        }
    }
}

uint32_t serial_waiting(int handle)
{
    int count = 0;
    // Asks for the number of bytes received but not yet read, and takes none of them.
    if (ioctl(handle, FIONREAD, &count) != 0)
        raise_file_error(errno);
    return uint32_t(count);
}

}
