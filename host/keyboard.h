#pragma once
// The keyboard queue: a 256-byte ring in the workspace with 8-bit write and
// read indexes in the variable block. The main thread (headless: the
// standard-input reader) appends key codes and moves only the write index;
// the interpreter thread reads and moves only the read index.
//
// Between the queue and the reader sit the function-key strings of *KEY:
// codes 128..155 may be replaced by a whole string, replayed one character
// per read.

#include <cstdint>
#include <optional>

namespace zub {

// Key codes of the editing and cursor keys.
namespace key {
constexpr uint8_t HOME = 130;
constexpr uint8_t END = 131;
constexpr uint8_t PAGE_UP = 132;
constexpr uint8_t PAGE_DOWN = 133;
constexpr uint8_t INSERT = 134;
constexpr uint8_t DELETE = 135;
constexpr uint8_t LEFT = 136;
constexpr uint8_t RIGHT = 137;
constexpr uint8_t DOWN = 138;
constexpr uint8_t UP = 139;
constexpr uint8_t WHEEL_TOWARDS = 140;
constexpr uint8_t WHEEL_AWAY = 141;
constexpr uint8_t F0 = 144;        // Fn is F0 + n
constexpr uint8_t SHIFT_TAB = 155;
constexpr uint8_t ESCAPE = 27;
}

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

// Empties the queue and cancels a function-key replay.
void flush_key_queue();

// Takes the next code from the queue itself, if any.
std::optional<uint8_t> take_key();

// Reads a character without waiting: the next character of a function-key
// replay, else the next code of the queue with function-key replacement.
std::optional<uint8_t> read_key();

// Reads a character, waiting without a time limit (GET, GET$, the line
// editor, the end of a run): sleeps 20 ms at a time and polls. Returns 27
// when Escape is pending (the flag stays set for the interpreter's poll) or
// quit has been requested. Headless, once standard input has ended and the
// queue is empty, it acts as the Escape key: Escape becomes pending (unless
// disabled) and 27 is returned.
uint8_t wait_key();

// Reads a character, waiting at most [centiseconds] in 40 ms steps
// (INKEY(n) for n >= 0); 0, 1 and 2 do not wait. Empty when the time ran
// out; 27 when Escape is pending or quit has been requested.
std::optional<uint8_t> wait_key_for(int32_t centiseconds);

// INKEY(n): for n >= 0 the code read within n centiseconds, or -1; for
// n < 0 TRUE (-1) when key -n is held down, else FALSE.
int32_t inkey(int32_t n);

// INKEY$(n): the character read, or empty. For n < 0 empty when key -n is
// held down, else character 0.
std::optional<uint8_t> inkey_character(int32_t n);

// True when the key with negative INKEY number [n] (-1 to -128; only the low
// byte of n counts) is held down. INKEY(-n) and INKEY$(-n) are made of it.
bool key_is_down(int32_t n);

// True when the live key state can be read (the window host); headless no
// key is ever down.
bool keyboard_state_available();

// The pause keys: Pause, or Shift and Ctrl together, held down.
bool pause_keys_down();

// Either Shift key held down.
bool shift_down();

// One poll of a wait on the interpreter thread (the pause keys, paged mode,
// the waiting reads): runs the installed poll and returns true when the wait
// is to end because Escape is pending or quit has been requested.
bool poll_during_wait();

// The star commands of the keyboard; [args] is the text after the command
// name, ended by CR.

// *KEY n [string]: sets function-key string n (error 251 "Bad key" for n of
// 24 or more, 253 "Bad string" when the string is cut short).
void key_command(uint8_t const* args);

// *FX a [,] b: 15 empties the keyboard queue (b = 0 also silences the
// sound), 21 with b = 0 empties it; others do nothing.
void fx_command(uint8_t const* args);

// *ESC [ON | OFF]: enables or disables the Escape key.
void esc_command(uint8_t const* args);

// A poll the waiting reads run at every step, installed by the interpreter:
// it handles quit requested (by leaving the interpreter) and teletext flash
// due as the statement loop does.
void set_key_wait_poll(void (*poll)());

// Headless: standard input has ended (set by the reader).
void set_input_ended();
bool input_ended();

}
