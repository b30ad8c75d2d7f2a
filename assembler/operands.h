#pragma once
// Assembler operands: the parser that reads one operand from the tokenised
// text into a descriptor, and the class numbers the instruction forms are
// keyed by. Within each register group the class minus the group's first
// class is the register's hardware number.

#include "values/evaluator.h"

#include <cstdint>

namespace zub {

namespace operand_class {
constexpr uint8_t REG8 = 0;      // AL CL DL BL AH CH DH BH
constexpr uint8_t FLOAT = 8;     // ST0..ST7, accepted by no instruction
constexpr uint8_t REG32 = 16;    // EAX ECX EDX EBX ESP EBP ESI EDI
constexpr uint8_t REG16 = 24;    // AX CX DX BX SP BP SI DI
constexpr uint8_t MEM32 = 32;    // [reg32...], by its first register
constexpr uint8_t MEM16 = 40;    // [BX+SI] [BX+DI] [BP+SI] [BP+DI] [SI] [DI] [BP] [BX]
constexpr uint8_t SEGMENT = 48;  // ES CS SS DS FS GS
constexpr uint8_t SIZE = 56;     // BYTE WORD DWORD
constexpr uint8_t SHORT = 59;
constexpr uint8_t NEAR = 60;
constexpr uint8_t FAR = 61;
constexpr uint8_t DIRECT = 64;   // [expression]
constexpr uint8_t IMMEDIATE = 65;
constexpr uint8_t NONE = 66;

// Groups used in the form keys.
constexpr uint8_t ANY_REG8 = 7;
constexpr uint8_t ANY_REG32 = 23;
constexpr uint8_t ANY_REG = 31;  // 16- or 32-bit
constexpr uint8_t ANY_MEMORY = 47;
constexpr uint8_t ANY_SEGMENT = 55;
constexpr uint8_t ANY_FAR = 63;

constexpr uint8_t AL = REG8 + 0;
constexpr uint8_t CL = REG8 + 1;
constexpr uint8_t EAX = REG32 + 0;
constexpr uint8_t AX = REG16 + 0;
constexpr uint8_t DX = REG16 + 2;
}

// The size keyword given with an instruction.
enum class OperandSize : uint8_t { None, Byte, Word, Dword };

constexpr int8_t NO_REGISTER = -1;

// The byte that ends a line of program text.
constexpr uint8_t ASSEMBLER_CR = 0x0D;

// One operand as the encoder sees it.
struct Operand {
    uint8_t cls = operand_class::NONE;
    // Memory: the summed displacement, base and index register numbers
    // (NO_REGISTER when absent) and the scale (1, 2, 4 or 8).
    int32_t displacement = 0;
    int8_t base = NO_REGISTER;
    int8_t index = NO_REGISTER;
    uint8_t scale = 1;
    // Immediates: the value, or a string.
    int32_t value = 0;
    bool is_string = false;
    StringRef string {};
};

inline bool is_memory(Operand const& o)
{
    return (o.cls >= operand_class::MEM32 && o.cls < operand_class::SEGMENT) || o.cls == operand_class::DIRECT;
}

// Reads one operand at [p], after any spaces and commas. A segment
// override prefix is emitted as it is read; a size keyword sets [size].
// Leaves [p] after the operand.
Operand parse_operand(uint8_t const*& p, OperandSize& size);

// True when [c] ends an assembler name: "+", "-", "*", space, ",", "]",
// "\", ";", ":" or CR.
bool is_assembler_separator(uint8_t c);

// True when the statement has no more operands at [p]: the end of the
// statement, a comment or the end of the block.
bool at_operand_end(uint8_t const* p);

// Reads a register name of class group [group] (REG8, REG32 or REG16) at
// [p], ignoring letter case: its number with [p] moved past it, or -1.
int match_register(uint8_t const*& p, uint8_t group);

}
