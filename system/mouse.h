#pragma once
// The MOUSE statement: reading the pointer and its buttons, choosing the
// pointer shape and moving the pointer.

#include <cstdint>

namespace zub {

// MOUSE x, y, b | MOUSE ON [n] | MOUSE OFF | MOUSE TO x, y: [p] after the
// keyword, left after the statement.
void exec_mouse(uint8_t const*& p);

}
