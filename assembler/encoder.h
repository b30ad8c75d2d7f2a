#pragma once
// The instruction encoder: finds the form of an instruction by its mnemonic
// and the classes of its two operands, applies the operand-size, addressing
// and short-form rules and emits the bytes of one IA-32 instruction (or of a
// DB, DW or DD datum).

#include "assembler/mnemonics.h"
#include "assembler/operands.h"

#include <cstdint>

namespace zub {

// Emits instruction [m] with operands [a] and [b] and the size keyword
// [size]; [p], after the second operand, is read on for the third operand
// of SHLD, SHRD and IMUL and the offset of a far pointer.
void encode_instruction(Mnemonic m, Operand const& a, Operand const& b, OperandSize size, uint8_t const*& p);

}
