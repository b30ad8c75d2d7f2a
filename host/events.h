#pragma once
// Window events for the program's ON TIME, ON CLOSE, ON MOVE, ON SYS and ON
// MOUSE handlers. The main thread appends 16-byte records (lParam, wParam,
// message number, handler) to the event queue in the workspace; the
// interpreter starts one per full poll.

#include <cstdint>

namespace zub {

// Message numbers carried by the records, as the program sees them in @msg%.
namespace message {
constexpr uint32_t MOVE = 3;
constexpr uint32_t SIZE = 5;
constexpr uint32_t CLOSE = 16;
constexpr uint32_t COMMAND = 273;
constexpr uint32_t TIMER = 275;
constexpr uint32_t HORIZONTAL_SCROLL = 276;
constexpr uint32_t VERTICAL_SCROLL = 277;
constexpr uint32_t LEFT_BUTTON_DOWN = 513;
constexpr uint32_t RIGHT_BUTTON_DOWN = 516;
constexpr uint32_t MIDDLE_BUTTON_DOWN = 519;
}

// The button and modifier bits a mouse event carries in its wParam.
namespace mouse_key {
constexpr uint32_t LEFT = 1;
constexpr uint32_t RIGHT = 2;
constexpr uint32_t SHIFT = 4;
constexpr uint32_t CONTROL = 8;
constexpr uint32_t MIDDLE = 16;
}

// Packs two 16-bit coordinates into an lParam: [low] in bits 0-15, [high]
// in bits 16-31.
inline uint32_t pack_coordinates(int32_t low, int32_t high)
{
    return (uint32_t(low) & 0xFFFF) | (uint32_t(high) << 16);
}

constexpr uint32_t TIMER_ID = 101;

// A message the program sent or posted to its own window (main thread):
// the events it makes, as if the window had had it. Returns true when the
// window is to be destroyed (a close without an ON CLOSE handler).
bool deliver_window_message(uint32_t msg, uint32_t wparam, uint32_t lparam);

// Queues an event for the handler whose text address is at variable block
// offset [handler_field] (main thread). Nothing happens when that handler is
// off; a full queue drops the record but still flags events pending.
void queue_event(uint32_t handler_field, uint32_t msg, uint32_t wparam, uint32_t lparam);

}
