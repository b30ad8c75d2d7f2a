#pragma once
// File and serial channels. Channels 1 to 4 are serial ports, 5 to 12
// buffered files; OPENIN, OPENOUT and OPENUP hand out their numbers, and the
// byte operations, PTR#, EXT#, EOF#, CLOSE#, PRINT# and INPUT# work on them.
//
// The system array @hfile%( (its descriptor at variable block offset 447)
// shows the channel table: element n holds channel n's handle, 0 when it is
// closed, element 0 the address of the buffer area. The engine keeps its own
// copy of the handles, so a program writing the array cannot make the engine
// touch a handle it did not open.
//
// Each file channel has a 256-byte buffer in the workspace (the (n - 5)th
// block of the 2048-byte channel buffer area) and a 4-byte state: pos (the
// next byte to read or write), fill (valid bytes; 0 with the valid flag
// means 256), extent (bytes to write back; 0 means 256) and flags (bit 7
// dirty, bit 0 valid). The buffer mirrors the file from the system file
// position minus fill.
//
// Data written by PRINT# and read by INPUT#: a Number as its 5 memory bytes
// (mantissa little-endian, then the exponent), a string as its bytes and CR.

#include "files/file_error.h"
#include "values/evaluator.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zub {

enum class OpenMode : uint8_t { In, Out, Up };

constexpr int32_t FIRST_FILE_CHANNEL = 5;
constexpr int32_t LAST_CHANNEL = 12;

// Interpreter start: every slot empty, the descriptor of @hfile%( built.
void initialise_channels();

// OPENIN, OPENOUT and OPENUP of the name [text] (the name rules of
// open_name): the channel number, or 0 when the file or device cannot be
// opened. "Too many open files" when no slot is free; an empty name asks
// for a file with the open-file dialog ("Escape" when there is none or it
// is cancelled).
int32_t open_channel(StringRef text, OpenMode mode);

// The open-file dialog of an empty name: the file chosen, raising "Escape"
// when it is cancelled or no dialog can be shown (headless, or no dialog
// program).
std::string choose_file_name();

// BGET#: the next byte of [channel]; 0 at the end of the file.
uint8_t channel_get(int32_t channel);

// BGET# that also says when the end of the file was met instead of a byte
// ([at_end] set, 0 returned).
uint8_t channel_get(int32_t channel, bool& at_end);

// BPUT# of [byte] to [channel].
void channel_put(int32_t channel, uint8_t byte);

// PTR#, reading and writing; writing beyond the end extends the file.
uint32_t channel_pointer(int32_t channel);
void set_channel_pointer(int32_t channel, int32_t position);

// EXT#: a file's length, data still in the buffer counted; for a serial
// port the number of bytes waiting.
uint32_t channel_extent(int32_t channel);

// EOF#: true when PTR# has reached EXT#.
bool channel_at_end(int32_t channel);

// CLOSE#[channel]: flushes and closes it. Channel 0 closes every channel
// but the exec and spool channels, raising no error.
void close_channel(int32_t channel);

// The end of a run and quit: the exec and spool channels are forgotten and
// every channel is flushed and closed, raising no error.
void close_every_channel();

// The exec channel (*EXEC), 0 when none. Reading from it closes it at the
// end of its file.
uint8_t exec_channel();
void set_exec_channel(uint8_t channel);
std::optional<uint8_t> read_exec_byte();

// Closes the exec channel, if any (Escape).
void close_exec_channel();

// The spool channel (*SPOOL, *SPOOLON), 0 when none; setting it routes a
// copy of the output there.
uint8_t spool_channel();
void set_spool(uint8_t channel);

// The name an open uses for [text]: up to a CR, leading spaces dropped, bar
// escapes translated, ".ZUB" added when the last component (after the last
// "\", "/" or ":") has no dot. "Bad name" for one too long.
std::string open_name(StringRef text);

// The path on this system for the engine name [name]: "\" separates
// folders as "/" does, and a component that does not exist as written is
// matched without regard to case in its folder.
std::string host_path(std::string const& name);

// True when the file at [path] exists and has no write permission bit, the
// engine's locked file (*LOCK), whoever runs the engine.
bool is_locked(std::string const& path);

// True when the file at [path] is open on a channel: it is not deleted,
// renamed or overwritten by the file commands meanwhile.
bool is_open_on_channel(std::string const& path);

// PTR#c = n as a statement, [p] after the PTR token.
void exec_ptr_assign(uint8_t const*& p);

}
