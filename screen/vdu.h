#pragma once
// The character-output entry and the VDU driver.

#include <cstdint>

namespace zub {

// Sends [byte] to the VDU driver (and, headless, through the output filter
// to standard output).
void oswrch(uint8_t byte);

// Start-up initialisation of the VDU state, run at interpreter entry.
void vdu_initialise();

// Cancels a partly received VDU sequence.
void vdu_cancel_sequence();

// Flushes the headless copy of the output (before waiting for a key and at
// exit).
void flush_output();

}
