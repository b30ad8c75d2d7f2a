#pragma once
// Window events for the program's ON TIME, ON CLOSE, ON MOVE, ON SYS and ON
// MOUSE handlers. The main thread appends 16-byte records (lParam, wParam,
// message number, handler) to the event queue in the workspace; the
// interpreter starts one per full poll.

#include <cstdint>

namespace zub {

// Message numbers carried by the records, as the program sees them in @msg%.
namespace message {
constexpr uint32_t CLOSE = 16;
constexpr uint32_t TIMER = 275;
}

constexpr uint32_t TIMER_ID = 101;

// Queues an event for the handler whose text address is at variable block
// offset [handler_field] (main thread). Nothing happens when that handler is
// off; a full queue drops the record but still flags events pending.
void queue_event(uint32_t handler_field, uint32_t msg, uint32_t wparam, uint32_t lparam);

}
