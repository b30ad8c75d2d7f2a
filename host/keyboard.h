#pragma once
// The keyboard queue: a 256-byte ring in the workspace with 8-bit write and
// read indexes in the variable block. The main thread (headless: the
// standard-input reader) appends key codes and moves only the write index;
// the interpreter thread reads and moves only the read index.
//
// Between the queue and the reader sit the function-key strings of *KEY:
// codes 128..155 may be replaced by a whole string, replayed one character
// per read.

#include "core/host.h"

#include <cstdint>
#include <optional>

namespace zub {

// Main thread.

// Appends [code] to the queue. Fails (the key is lost) when the interpreter
// has not yet set up its workspace or the queue is full.
bool queue_key(uint8_t code);

// True when the queue exists and has room for one more code.
bool key_queue_has_room();

// True when the queue exists and is empty.
bool key_queue_empty();

// The Escape key: sets Escape pending, or queues 27 while Escape is disabled.
void press_escape();

// Interpreter thread.

// Takes the next code from the queue itself, if any.
std::optional<uint8_t> take_key();

// Reads a character, waiting at most [centiseconds] in 40 ms steps
// (INKEY(n) for n >= 0); 0, 1 and 2 do not wait. Empty when the time ran
// out; 27 when Escape is pending or quit has been requested.
std::optional<uint8_t> wait_key_for(int32_t centiseconds);

// True when the key with negative INKEY number [n] (-1 to -128; only the low
// byte of n counts) is held down. INKEY(-n) and INKEY$(-n) are made of it.
bool key_is_down(int32_t n);

// The star commands of the keyboard; [args] is the text after the command
// name, ended by CR.

// A poll the waiting reads run at every step, installed by the interpreter:
// it handles quit requested (by leaving the interpreter) and teletext flash
// due as the statement loop does.
void set_key_wait_poll(void (*poll)());

// Headless: standard input has ended (set by the reader).
void set_input_ended();

}
