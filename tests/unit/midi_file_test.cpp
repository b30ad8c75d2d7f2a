// The checks of a MIDI file before it is played: a table of files, each a
// small change from one good file, and whether each passes.

#include "tests/unit/check.h"

#include "system/midi_file.h"

#include <cstdint>
#include <vector>

using namespace zub;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes header(uint16_t format, uint16_t tracks, uint16_t division)
{
    return { 'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8),
             uint8_t(tracks), uint8_t(division >> 8), uint8_t(division) };
}

Bytes chunk(char const* type, Bytes const& body)
{
    uint32_t n = uint32_t(body.size());
    Bytes out { uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3]),
                uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) };
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes join(std::vector<Bytes> const& parts)
{
    Bytes out;
    for (Bytes const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A program change, a note with running status for its release (velocity
// 0), a two-byte delta time, a tempo and the end of the track.
Bytes const NOTE = { 0x00, 0xC0, 0x05, 0x00, 0x90, 60, 100, 0x81, 0x40, 60, 0,
                     0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00 };

bool valid(Bytes const& file)
{
    return midi_file_valid(file.data(), file.size());
}

}

TEST(good_files)
{
    CHECK(valid(join({ header(0, 1, 96), chunk("MTrk", NOTE) })));
    CHECK(valid(join({ header(1, 2, 480), chunk("MTrk", NOTE), chunk("XYZW", { 1, 2, 3 }), chunk("MTrk", NOTE) })));
    // A system-exclusive message, and a track without its end event.
    CHECK(valid(join({ header(0, 1, 96), chunk("MTrk", { 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0x90, 64, 90 }) })));
    // Bytes after the end of the track are not read.
    CHECK(valid(join({ header(0, 1, 96), chunk("MTrk", { 0x00, 0xFF, 0x2F, 0x00, 0xF5, 0xF5 }) })));
}

TEST(bad_files)
{
    Bytes const good = join({ header(0, 1, 96), chunk("MTrk", NOTE) });
    struct Case {
        char const* what;
        Bytes file;
    };
    std::vector<Case> const cases = {
        { "empty", {} },
        { "text", { 'A', 'B', 'C', 13 } },
        { "header only, cut short", Bytes(good.begin(), good.begin() + 12) },
        { "format 3", join({ header(3, 1, 96), chunk("MTrk", NOTE) }) },
        { "no tracks", header(0, 0, 96) },
        { "division 0", join({ header(0, 1, 0), chunk("MTrk", NOTE) }) },
        { "time-code division", join({ header(0, 1, 0xE728), chunk("MTrk", NOTE) }) },
        { "a track missing", join({ header(1, 2, 96), chunk("MTrk", NOTE) }) },
        { "track longer than the file", Bytes(good.begin(), good.end() - 1) },
        { "data byte with bit 7", join({ header(0, 1, 96), chunk("MTrk", { 0x00, 0x90, 0xBC, 100 }) }) },
        { "running status without a status", join({ header(0, 1, 96), chunk("MTrk", { 0x00, 60, 100 }) }) },
        { "note cut short", join({ header(0, 1, 96), chunk("MTrk", { 0x00, 0x90, 60 }) }) },
        { "delta time of five bytes", join({ header(0, 1, 96), chunk("MTrk", { 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1 }) }) },
        { "delta time at the end", join({ header(0, 1, 96), chunk("MTrk", { 0x00, 0x90, 60, 1, 0x81 }) }) },
        { "meta event longer than the track", join({ header(0, 1, 96), chunk("MTrk", { 0x00, 0xFF, 0x01, 0x05, 'a' }) }) },
        { "system message", join({ header(0, 1, 96), chunk("MTrk", { 0x00, 0xF8 }) }) },
    };
    for (Case const& c : cases) {
        if (valid(c.file))
            std::printf("taken: %s\n", c.what);
        CHECK(!valid(c.file));
    }
}

ZUB_TEST_MAIN
