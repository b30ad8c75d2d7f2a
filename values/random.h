#pragma once
// The random-number generator: a 33-bit shift register held in a 5-byte
// seed, the 32-bit word M (little-endian) and bit 0 of the fifth byte as its
// top bit T. Every step rewrites the fifth byte as 0 or 1. The functions take
// the seed bytes so they can run on any state; the interpreter's seed is at
// g_variable_block + vb::SEED.

#include <cstdint>

#include "values/number.h"

namespace zub {

// Advances [seed] by one step: 32 shifts of the register, each moving T into
// bit 0 of M and making the new T bit 31 XOR bit 18 of the old M.
void random_step(uint8_t* seed);

// RND: one step, then M as a signed integer.
Number rnd_integer(uint8_t* seed);

// RND([n]) for an integer [n]: n < 0 seeds M = n, T = 1 and returns n; 0
// repeats the last fraction without a step; 1 steps and returns a real
// fraction in [0, 1); n > 1 steps and returns an integer from 1 to n.
Number rnd_function(uint8_t* seed, int32_t n);

// The fraction of the current state of [seed]: M with its halves exchanged,
// read as an unsigned fraction of 1 (integer 0 when it is 0).
Number random_fraction(uint8_t const* seed);

}
