#pragma once
// The checks a MIDI file passes before it is handed to the player: the
// player reads files lazily while it plays, so a damaged file is found out
// here, where *PLAY can still raise its error.

#include <cstddef>
#include <cstdint>

namespace zub {

// True when the [size] bytes at [data] make a standard MIDI file the player
// can take: a header chunk "MThd" of at least 6 bytes with format 0, 1 or
// 2, at least one track and a division in ticks a quarter note, then as
// many "MTrk" chunks as the header counts (chunks of other types are passed
// over), each lying within the file and made of whole events: a delta time
// of at most four bytes, then a channel message (running status allowed),
// a system-exclusive message or a meta event, every length within the
// chunk.
bool midi_file_valid(uint8_t const* data, size_t size);

}
