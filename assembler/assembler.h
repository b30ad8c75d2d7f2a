#pragma once
// The inline assembler: blocks between "[" and "]" among the statements of
// a program, assembled one statement at a time from the tokenised text in
// place. Labels are ordinary BASIC variables set to P%; bytes go to P%, or
// with offset assembly to O% while P% still counts the run-time address.
// The OPT value lives in the high four bits of the options byte of the
// variable block.

#include "core/memory.h"
#include "engine/interpreter.h"

#include <cstdint>

namespace zub {

// OPT bits.
namespace opt {
constexpr uint8_t LISTING = 1;
constexpr uint8_t REPORT_ERRORS = 2;
constexpr uint8_t OFFSET = 4;
constexpr uint8_t AT_BLOCK_END = 3;
}

// The current OPT value (0..15).
inline uint8_t assembler_opt()
{
    return g_variable_block[vb::OPTIONS] >> 4;
}

// Sets the OPT value to the low four bits of [value].
inline void set_assembler_opt(uint32_t value)
{
    g_variable_block[vb::OPTIONS] = uint8_t((g_variable_block[vb::OPTIONS] & 0x0F) | ((value & 15) << 4));
}

// The static integers P% and O%.
inline uint32_t program_counter()
{
    return vb_word(vb::STATIC_A + 4 * ('P' - 'A'));
}

inline uint32_t offset_counter()
{
    return vb_word(vb::STATIC_A + 4 * ('O' - 'A'));
}

// The "[" statement, [p] just after the "[". Assembles statements, walking
// into later lines, until "]": returns Flow::Statement with [p] after it and
// OPT set back to 3. Running into the end of the program returns Flow::Line
// with [p] at the end marker.
Flow assemble_block(uint8_t const*& p);

// Writes [byte] at P%, or with offset assembly at O%, and advances the
// counter used (and P% with offset assembly). An address below the
// interpreter memory, at or above the BASIC stack pointer or outside the
// program-visible memory raises "Address out of range".
void emit_byte(uint8_t byte);

// Emits the low [count] bytes of [value], least significant first.
void emit_bytes(uint32_t value, int count);

}
