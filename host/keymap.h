#pragma once
// The window's keys: SDL key, text and wheel events turned into the key
// codes of the keyboard queue, and the live key state behind negative INKEY
// and the pause keys, through the table of 128 keys that INKEY(-1) to
// INKEY(-128) name.

#include <cstdint>

union SDL_Event;

namespace zub {

// What the window does after a key event.
enum class KeyAction : uint8_t { None, Close, CopyScreenText };

// Turns a window key, text or wheel event into key codes (main thread).
KeyAction handle_key_event(SDL_Event const& event);

// Says whether the live key state can be read: set by the window host while
// its window exists. Headless there is no keyboard to read.
void set_key_state_available(bool available);

}
