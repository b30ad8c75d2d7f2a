#pragma once
// The line editor through which INPUT reads a reply: a line of at most 255
// characters with an editing position, insert and overtype modes, cursor
// movement and deletion, echoed through oswrch as it is edited.

#include <cstdint>

namespace zub {

// Reads a line into the 256-byte [buffer], ended by CR; the caller has
// already printed any prompt. Ends with Return, or with error 17 "Escape"
// when Escape is pending or quit has been requested.
void read_line(uint8_t* buffer);

}
