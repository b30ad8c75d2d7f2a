#pragma once
// The keyboard queue: a 256-byte ring in the workspace with 8-bit write and
// read indexes in the variable block. The main thread appends key codes and
// moves only the write index; the interpreter thread reads and moves only the
// read index.

#include <cstdint>
#include <optional>

namespace zub {

// Appends [code] to the queue unless it is full (main thread).
void queue_key(uint8_t code);

// Empties the queue (interpreter thread).
void flush_key_queue();

// Takes the next key code from the queue, if any (interpreter thread).
std::optional<uint8_t> take_key();

// Waits for a key without a time limit, sleeping and polling; returns 27
// when Escape is pending (or, headless, when standard input has ended and
// the queue is empty). Returns early with 27 when quit is requested.
uint8_t wait_key();

// Waits at most [centiseconds] for a key; empty when none came.
std::optional<uint8_t> wait_key_for(int32_t centiseconds);

// Headless: standard input has ended (set by the main thread).
void set_input_ended();
bool input_ended();

}
