#pragma once
// String storage: the string accumulator where string operations build their
// results, the string descriptors of string variables with the policy that
// allocates and reuses their storage in the heap, and CR-ended strings at an
// address ("$" indirection).
//
// String descriptor, 6 bytes: the address of the characters (4), the length
// (1) and the capacity reserved at the address (1).

#include "core/memory.h"
#include "values/evaluator.h"

#include <cstdint>

namespace zub {

constexpr uint32_t MAX_STRING = 255;
constexpr uint32_t DESCRIPTOR_SIZE = 6;

// The 256-byte string accumulator at the start of the workspace.
inline uint8_t* string_accumulator()
{
    return reinterpret_cast<uint8_t*>(uintptr_t(g_memory.base + workspace::ACCUMULATOR));
}

// True when [s] lies in the string accumulator.
inline bool in_accumulator(StringRef s)
{
    return uintptr_t(s.text) - uintptr_t(g_memory.base) < 256;
}

// Returns [s] copied to the start of the accumulator (it may already overlap
// it); the result is [s] itself when it is already there.
StringRef to_accumulator(StringRef s);

// Returns the string a descriptor at [descriptor] describes. The
// descriptor lies in memory a program can write: characters that cannot be
// read raise "Address out of range".
inline StringRef descriptor_string(uint8_t const* descriptor)
{
    uint32_t address;
    std::memcpy(&address, descriptor, 4);
    uint8_t length = descriptor[4];
    return StringRef { followed_pointer(address, length), length };
}

// Stores [s] into the string variable whose descriptor is at [descriptor]:
// over the old characters when they fit its capacity, else in a new block of
// length + 7 (at most 255) bytes, grown in place when the old block is the
// topmost of the heap. Raises "No room" when the heap would come within 1024
// bytes of the stack.
void assign_string(uint8_t* descriptor, StringRef s);

// Returns the length of the CR-ended string at the machine address
// [address], whose first byte must be readable: the bytes before the first
// CR, at most 255, and never more than can be read.
uint32_t string_at_length(uint8_t const* address);

// Returns the CR-ended string at the machine address [address] copied to the
// accumulator; its first byte must be readable.
StringRef read_string_at(uint8_t const* address);

// Writes [s] and a CR at the machine address [address]. The range must be
// writable.
void write_string_at(uint8_t* address, StringRef s);

// Returns [a] followed by [b] in the accumulator; more than 255 bytes raise
// "String too long". [a] must not lie in the accumulator; [b] may.
StringRef concatenate(StringRef a, StringRef b);

}
