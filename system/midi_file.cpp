#include "system/midi_file.h"

#include <cstring>

namespace zub {

namespace {

uint32_t big_endian(uint8_t const* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Reads a variable-length quantity (seven bits a byte, at most four bytes)
// at [p], not past [end]. False when it runs out or is too long.
bool read_quantity(uint8_t const*& p, uint8_t const* end, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p == end)
            return false;
        uint8_t byte = *p++;
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The data bytes of a channel message of [status].
int data_bytes(uint8_t status)
{
    uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

bool track_valid(uint8_t const* p, uint8_t const* end)
{
    uint8_t running = 0;
    while (p != end) {
        uint32_t delta;
        if (!read_quantity(p, end, delta) || p == end)
            return false;
        uint8_t status = *p;
        if (status & 0x80)
            ++p;
        else if (running != 0)
            status = running;
        else
            return false;
        if (status < 0xF0) {
            running = status;
            int n = data_bytes(status);
            if (end - p < n)
                return false;
            for (int i = 0; i < n; ++i)
                if (*p++ & 0x80)
                    return false;
            continue;
        }
        if (status == 0xFF) {
            if (p == end)
                return false;
            uint8_t type = *p++;
            uint32_t length;
            if (!read_quantity(p, end, length) || uint32_t(end - p) < length)
                return false;
            p += length;
            // The end of the track: whatever follows in the chunk is not read.
            if (type == 0x2F)
                return true;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!read_quantity(p, end, length) || uint32_t(end - p) < length)
                return false;
            p += length;
            continue;
        }
        // The other system messages do not belong in a file.
        return false;
    }
    return true;
}

}

bool midi_file_valid(uint8_t const* data, size_t size)
{
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0)
        return false;
    uint32_t header_length = big_endian(data + 4, 4);
    uint32_t format = big_endian(data + 8, 2);
    uint32_t tracks = big_endian(data + 10, 2);
    uint32_t division = big_endian(data + 12, 2);
    // Division with bit 15 set counts frames of time code, which the player
    // does not take.
    if (header_length < 6 || header_length > size - 8 || format > 2 || tracks == 0 || division == 0
        || (division & 0x8000))
        return false;
    uint8_t const* p = data + 8 + header_length;
    uint8_t const* end = data + size;
    while (tracks > 0) {
        if (end - p < 8)
            return false;
        uint32_t length = big_endian(p + 4, 4);
        bool track = std::memcmp(p, "MTrk", 4) == 0;
        p += 8;
        if (uint32_t(end - p) < length)
            return false;
        if (track) {
            if (!track_valid(p, p + length))
                return false;
            --tracks;
        }
        p += length;
    }
    return true;
}

}
