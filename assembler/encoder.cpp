// The instruction forms and their encoding. Each form is keyed by its
// mnemonic and the classes (or class groups) of its two operands, and says
// which opcode to emit, which operand fills the ModRM rm and reg fields and
// what trails the instruction. The search tries the exact classes first and
// then ever wider groups, so dedicated forms (the accumulator forms, CL as a
// shift count, a particular segment register) win over general ones.

#include "assembler/encoder.h"

#include "assembler/assembler.h"
#include "core/errors.h"
#include "system/syscalls.h"

#include <cstring>
#include <vector>

namespace zub {

namespace {

using namespace operand_class;
using M = Mnemonic;

namespace form_flag {
// The table rows combine these bits, and encode_instruction reads them when it picks opcode bits
// and lays out the bytes. They describe the layout of one form, not the operands a program
// happened to give.
constexpr uint16_t MODRM = 1 << 0;     // a ModRM byte follows the opcode
// Memory forms with no register operand to fix the width carry this, so encode_instruction raises
// "SizeNeeded" for them unless a size keyword was given.
constexpr uint16_t SIZE_BIT = 1 << 1;  // opcode bit 0 from the size keyword
constexpr uint16_t SIGN = 1 << 2;      // opcode bit 1 for a signed-byte immediate
constexpr uint16_t SWAP = 1 << 3;      // first operand in reg, second in rm
// The register number is ORed into the low three bits, so such an opcode must have those bits
// clear: MOV with 0xB8 and register 1 becomes 0xB9.
constexpr uint16_t REG_OP = 1 << 4;    // the register goes into the opcode
constexpr uint16_t TWO_BYTE = 1 << 5;  // 0x0F before the opcode
constexpr uint16_t WORD_OP = 1 << 6;   // operand-size prefix always
constexpr uint16_t WORD_ADDR = 1 << 7; // address-size prefix always
constexpr uint16_t SECOND = 1 << 8;    // the digit is a second opcode byte
constexpr uint16_t SAME_RM = 1 << 9;   // the first operand fills reg and rm
}

// What follows the opcode and any ModRM part. Immediate takes its width from the operand size,
// while Byte and Word are fixed. Data marks the DB, DW and DD rows, which have no opcode at all.
enum class Trail : uint8_t { None, Byte, Word, Immediate, Rel8, Rel32, Data, Far, Enter };

// One row of the table. first and second hold either an exact operand class or a group value that
// find_form reaches by setting low bits of the class. ANY_REG covers both 16-bit and 32-bit
// registers, so a row does not tell them apart; the 0x66 prefix is decided later from the operands
// themselves.
struct Form {
    Mnemonic mnemonic;
    uint8_t first;
    uint8_t second;
    uint8_t opcode;
    // The field is reused: with SECOND it is the byte after the opcode, and in a Data row it is
    // the number of bytes to store (1, 2 or 4).
    uint8_t digit; // ModRM reg field when no operand fills it
    uint16_t flags;
    Trail trail;
};

using namespace form_flag;

// Builds the rows in the order written here. Order matters just between rows of one mnemonic with
// the same pair of classes, where the earlier one is found; otherwise find_form's order of tries
// decides.
std::vector<Form> build_forms()
{
    std::vector<Form> f;
    auto add = [&](M m, uint8_t a, uint8_t b, uint8_t op, uint8_t digit, uint16_t flags, Trail t = Trail::None) {
        f.push_back({ m, a, b, op, digit, flags, t });
    };
    auto plain = [&](M m, uint8_t op, uint16_t flags = 0) { add(m, NONE, NONE, op, 0, flags); };

    // Register and memory with register, memory or immediate.
    auto alu = [&](M m, uint8_t base, uint8_t digit) {
        // The eight operations share one layout, eight opcodes apart, so base and digit are enough
        // to describe each. With two registers the first goes in the reg field: CMP EAX, EBX has
        // base 0x38 and gives 3B C3.
        add(m, ANY_REG8, ANY_REG8, base + 2, 0, MODRM | SWAP);
        add(m, ANY_REG, ANY_REG, base + 3, 0, MODRM | SWAP);
        add(m, ANY_REG8, ANY_MEMORY, base + 2, 0, MODRM | SWAP);
        add(m, ANY_REG, ANY_MEMORY, base + 3, 0, MODRM | SWAP);
        add(m, ANY_MEMORY, ANY_REG8, base, 0, MODRM);
        add(m, ANY_MEMORY, ANY_REG, base + 1, 0, MODRM);
        // The accumulator rows have no ModRM byte and no SIGN flag. ADD EAX, 5 therefore matches
        // here and gives 05 05 00 00 00, while ADD ECX, 5 falls to the general row and shrinks to
        // 83 C1 05.
        add(m, AL, IMMEDIATE, base + 4, 0, 0, Trail::Immediate);
        add(m, AX, IMMEDIATE, base + 5, 0, 0, Trail::Immediate);
        add(m, EAX, IMMEDIATE, base + 5, 0, 0, Trail::Immediate);
        add(m, ANY_REG8, IMMEDIATE, 0x80, digit, MODRM, Trail::Immediate);
        add(m, ANY_REG, IMMEDIATE, 0x81, digit, MODRM | SIGN, Trail::Immediate);
        add(m, ANY_MEMORY, IMMEDIATE, 0x80, digit, MODRM | SIZE_BIT | SIGN, Trail::Immediate);
    };
    alu(M::ADD, 0x00, 0);
    alu(M::OR, 0x08, 1);
    alu(M::ADC, 0x10, 2);
    alu(M::SBB, 0x18, 3);
    alu(M::AND, 0x20, 4);
    alu(M::SUB, 0x28, 5);
    alu(M::XOR, 0x30, 6);
    alu(M::CMP, 0x38, 7);

    add(M::TEST, ANY_REG8, ANY_REG8, 0x84, 0, MODRM);
    add(M::TEST, ANY_REG, ANY_REG, 0x85, 0, MODRM);
    add(M::TEST, ANY_MEMORY, ANY_REG8, 0x84, 0, MODRM);
    add(M::TEST, ANY_MEMORY, ANY_REG, 0x85, 0, MODRM);
    add(M::TEST, ANY_REG8, ANY_MEMORY, 0x84, 0, MODRM | SWAP);
    add(M::TEST, ANY_REG, ANY_MEMORY, 0x85, 0, MODRM | SWAP);
    add(M::TEST, AL, IMMEDIATE, 0xA8, 0, 0, Trail::Immediate);
    add(M::TEST, AX, IMMEDIATE, 0xA9, 0, 0, Trail::Immediate);
    add(M::TEST, EAX, IMMEDIATE, 0xA9, 0, 0, Trail::Immediate);
    add(M::TEST, ANY_REG8, IMMEDIATE, 0xF6, 0, MODRM, Trail::Immediate);
    // TEST has no form with a sign-extended byte, so SIGN must stay off here: TEST EBX, 1 keeps
    // its four-byte immediate, F7 C3 01 00 00 00.
    add(M::TEST, ANY_REG, IMMEDIATE, 0xF7, 0, MODRM, Trail::Immediate);
    add(M::TEST, ANY_MEMORY, IMMEDIATE, 0xF6, 0, MODRM | SIZE_BIT, Trail::Immediate);

    add(M::MOV, ANY_REG8, ANY_REG8, 0x8A, 0, MODRM | SWAP);
    add(M::MOV, ANY_REG, ANY_REG, 0x8B, 0, MODRM | SWAP);
    add(M::MOV, ANY_REG8, ANY_MEMORY, 0x8A, 0, MODRM | SWAP);
    add(M::MOV, ANY_REG, ANY_MEMORY, 0x8B, 0, MODRM | SWAP);
    add(M::MOV, ANY_MEMORY, ANY_REG8, 0x88, 0, MODRM);
    add(M::MOV, ANY_MEMORY, ANY_REG, 0x89, 0, MODRM);
    // With the accumulator and a fixed address there is no ModRM byte; encode_instruction
    // recognises opcodes 0xA0 to 0xA3 and writes the four address bytes itself. That makes MOV EAX
    // from an address five bytes, against six for the general 8B form.
    add(M::MOV, AL, DIRECT, 0xA0, 0, 0);
    add(M::MOV, AX, DIRECT, 0xA1, 0, 0);
    add(M::MOV, EAX, DIRECT, 0xA1, 0, 0);
    add(M::MOV, DIRECT, AL, 0xA2, 0, 0);
    add(M::MOV, DIRECT, AX, 0xA3, 0, 0);
    add(M::MOV, DIRECT, EAX, 0xA3, 0, 0);
    add(M::MOV, ANY_REG8, IMMEDIATE, 0xB0, 0, REG_OP, Trail::Immediate);
    add(M::MOV, ANY_REG, IMMEDIATE, 0xB8, 0, REG_OP, Trail::Immediate);
    add(M::MOV, ANY_MEMORY, IMMEDIATE, 0xC6, 0, MODRM | SIZE_BIT, Trail::Immediate);
    add(M::MOV, ANY_REG, ANY_SEGMENT, 0x8C, 0, MODRM);
    add(M::MOV, ANY_MEMORY, ANY_SEGMENT, 0x8C, 0, MODRM);
    add(M::MOV, ANY_SEGMENT, ANY_REG, 0x8E, 0, MODRM | SWAP);
    add(M::MOV, ANY_SEGMENT, ANY_MEMORY, 0x8E, 0, MODRM | SWAP);

    // One register or memory operand: opcode byte, digit.
    auto unary = [&](M m, uint8_t digit) {
        add(m, ANY_REG8, NONE, 0xF6, digit, MODRM);
        add(m, ANY_REG, NONE, 0xF7, digit, MODRM);
        add(m, ANY_MEMORY, NONE, 0xF6, digit, MODRM | SIZE_BIT);
    };
    unary(M::NOT, 2);
    unary(M::NEG, 3);
    unary(M::MUL, 4);
    unary(M::IMUL, 5);
    unary(M::DIV, 6);
    unary(M::IDIV, 7);
    add(M::IMUL, ANY_REG, ANY_REG, 0xAF, 0, MODRM | SWAP | TWO_BYTE);
    add(M::IMUL, ANY_REG, ANY_MEMORY, 0xAF, 0, MODRM | SWAP | TWO_BYTE);
    // The two-operand spelling multiplies a register by a constant into itself, so the one
    // register must fill both ModRM fields: IMUL ECX, 10 gives 6B C9 0A once SIGN has shortened
    // the immediate.
    add(M::IMUL, ANY_REG, IMMEDIATE, 0x69, 0, MODRM | SAME_RM | SIGN, Trail::Immediate);
    add(M::INC, ANY_REG8, NONE, 0xFE, 0, MODRM);
    add(M::INC, ANY_REG, NONE, 0x40, 0, REG_OP);
    add(M::INC, ANY_MEMORY, NONE, 0xFE, 0, MODRM | SIZE_BIT);
    add(M::DEC, ANY_REG8, NONE, 0xFE, 1, MODRM);
    add(M::DEC, ANY_REG, NONE, 0x48, 0, REG_OP);
    add(M::DEC, ANY_MEMORY, NONE, 0xFE, 1, MODRM | SIZE_BIT);

    auto shift = [&](M m, uint8_t digit) {
        // The count is one byte whatever the operand size, hence Trail::Byte and not
        // Trail::Immediate. A count of 1 is turned into the shorter opcode in encode_instruction,
        // so it needs no row here.
        add(m, ANY_REG8, IMMEDIATE, 0xC0, digit, MODRM, Trail::Byte);
        add(m, ANY_REG, IMMEDIATE, 0xC1, digit, MODRM, Trail::Byte);
        add(m, ANY_MEMORY, IMMEDIATE, 0xC0, digit, MODRM | SIZE_BIT, Trail::Byte);
        add(m, ANY_REG8, CL, 0xD2, digit, MODRM);
        add(m, ANY_REG, CL, 0xD3, digit, MODRM);
        add(m, ANY_MEMORY, CL, 0xD2, digit, MODRM | SIZE_BIT);
    };
    shift(M::ROL, 0);
    shift(M::ROR, 1);
    shift(M::RCL, 2);
    shift(M::RCR, 3);
    shift(M::SHL, 4);
    shift(M::SAL, 4);
    shift(M::SHR, 5);
    shift(M::SAR, 7);

    add(M::PUSH, ANY_REG, NONE, 0x50, 0, REG_OP);
    add(M::PUSH, ANY_MEMORY, NONE, 0xFF, 6, MODRM);
    add(M::PUSH, IMMEDIATE, NONE, 0x68, 0, SIGN, Trail::Immediate);
    add(M::POP, ANY_REG, NONE, 0x58, 0, REG_OP);
    add(M::POP, ANY_MEMORY, NONE, 0x8F, 0, MODRM);
    // Indexed by segment register number: ES, CS, SS, DS, FS, GS. The last two need the 0x0F
    // prefix byte.
    uint8_t const push_segment[6] = { 0x06, 0x0E, 0x16, 0x1E, 0xA0, 0xA8 };
    for (uint8_t s = 0; s < 6; ++s) {
        uint16_t extra = s >= 4 ? TWO_BYTE : 0;
        add(M::PUSH, uint8_t(SEGMENT + s), NONE, push_segment[s], 0, extra);
        // POP is the PUSH opcode plus one. CS (number 1) has no POP: its opcode would be 0x0F,
        // which introduces the two-byte opcodes.
        if (s != 1)
            add(M::POP, uint8_t(SEGMENT + s), NONE, uint8_t(push_segment[s] + 1), 0, extra);
    }

    // Exchanging with the accumulator takes one byte plus any size prefix. SWAP here tells
    // encode_instruction to take the register number from the second operand, so XCHG EAX, ECX and
    // XCHG ECX, EAX both give 91.
    add(M::XCHG, EAX, ANY_REG32, 0x90, 0, REG_OP | SWAP);
    add(M::XCHG, ANY_REG32, EAX, 0x90, 0, REG_OP);
    add(M::XCHG, AX, ANY_REG, 0x90, 0, REG_OP | SWAP);
    add(M::XCHG, ANY_REG, AX, 0x90, 0, REG_OP);
    add(M::XCHG, ANY_REG8, ANY_REG8, 0x86, 0, MODRM);
    add(M::XCHG, ANY_REG, ANY_REG, 0x87, 0, MODRM);
    add(M::XCHG, ANY_MEMORY, ANY_REG8, 0x86, 0, MODRM);
    add(M::XCHG, ANY_MEMORY, ANY_REG, 0x87, 0, MODRM);
    add(M::XCHG, ANY_REG8, ANY_MEMORY, 0x86, 0, MODRM | SWAP);
    add(M::XCHG, ANY_REG, ANY_MEMORY, 0x87, 0, MODRM | SWAP);

    // Conditional jumps by condition code.
    struct Condition {
        M jump, set;
        uint8_t code;
    };
    Condition const conditions[] = {
        { M::JO, M::SETO, 0 }, { M::JNO, M::SETNO, 1 }, { M::JB, M::SETB, 2 }, { M::JC, M::SETC, 2 },
        { M::JNAE, M::SETNAE, 2 }, { M::JAE, M::SETAE, 3 }, { M::JNB, M::SETNB, 3 },
        { M::JNC, M::SETNC, 3 }, { M::JE, M::SETE, 4 }, { M::JZ, M::SETZ, 4 }, { M::JNE, M::SETNE, 5 },
        { M::JNZ, M::SETNZ, 5 }, { M::JBE, M::SETBE, 6 }, { M::JNA, M::SETNA, 6 }, { M::JA, M::SETA, 7 },
        { M::JNBE, M::SETNBE, 7 }, { M::JS, M::SETS, 8 }, { M::JNS, M::SETNS, 9 }, { M::JP, M::SETP, 10 },
        { M::JPE, M::SETPE, 10 }, { M::JNP, M::SETNP, 11 }, { M::JPO, M::SETPO, 11 },
        { M::JL, M::SETL, 12 }, { M::JNGE, M::SETNGE, 12 }, { M::JGE, M::SETGE, 13 },
        { M::JNL, M::SETNL, 13 }, { M::JLE, M::SETLE, 14 }, { M::JNG, M::SETNG, 14 },
        { M::JG, M::SETG, 15 }, { M::JNLE, M::SETNLE, 15 },
    };
    // One condition code serves three opcode ranges. JNE has code 5: the plain jump is 75 with a
    // byte displacement, JNE NEAR is 0F 85 with four bytes, and SETNE is 0F 95. A plain
    // conditional jump is not widened when its target is too far; the program has to write NEAR.
    for (Condition const& c : conditions) {
        add(c.jump, IMMEDIATE, NONE, uint8_t(0x70 + c.code), 0, 0, Trail::Rel8);
        add(c.jump, NEAR, IMMEDIATE, uint8_t(0x80 + c.code), 0, TWO_BYTE, Trail::Rel32);
        add(c.set, ANY_REG8, NONE, uint8_t(0x90 + c.code), 0, MODRM | TWO_BYTE);
        add(c.set, ANY_MEMORY, NONE, uint8_t(0x90 + c.code), 0, MODRM | TWO_BYTE);
    }
    struct Short {
        M m;
        uint8_t opcode;
        uint16_t flags;
    };
    // For these the address-size prefix selects CX in place of ECX as the register tested or
    // counted, which is why the W spellings and JCXZ carry WORD_ADDR.
    Short const shorts[] = {
        { M::JCXZ, 0xE3, WORD_ADDR }, { M::JECXZ, 0xE3, 0 }, { M::JMPS, 0xEB, 0 },
        { M::LOOP, 0xE2, 0 }, { M::LOOPE, 0xE1, 0 }, { M::LOOPZ, 0xE1, 0 }, { M::LOOPNE, 0xE0, 0 },
        { M::LOOPNZ, 0xE0, 0 }, { M::LOOPD, 0xE2, 0 }, { M::LOOPED, 0xE1, 0 }, { M::LOOPZD, 0xE1, 0 },
        { M::LOOPNED, 0xE0, 0 }, { M::LOOPNZD, 0xE0, 0 }, { M::LOOPW, 0xE2, WORD_ADDR },
        { M::LOOPEW, 0xE1, WORD_ADDR }, { M::LOOPZW, 0xE1, WORD_ADDR }, { M::LOOPNEW, 0xE0, WORD_ADDR },
        { M::LOOPNZW, 0xE0, WORD_ADDR },
    };
    for (Short const& s : shorts)
        add(s.m, IMMEDIATE, NONE, s.opcode, 0, s.flags, Trail::Rel8);

    // Without SHORT the displacement takes four bytes however near the target is, so the length of
    // the instruction does not depend on the value of a label that is still unknown on an early
    // pass.
    add(M::JMP, IMMEDIATE, NONE, 0xE9, 0, 0, Trail::Rel32);
    add(M::JMP, SHORT, IMMEDIATE, 0xEB, 0, 0, Trail::Rel8);
    add(M::JMP, NEAR, IMMEDIATE, 0xE9, 0, 0, Trail::Rel32);
    add(M::JMP, ANY_REG, NONE, 0xFF, 4, MODRM);
    add(M::JMP, ANY_MEMORY, NONE, 0xFF, 4, MODRM);
    add(M::JMP, ANY_FAR, IMMEDIATE, 0xEA, 0, 0, Trail::Far);
    // After FAR the memory operand is the second one, so the ModRM step has a case of its own for
    // ANY_FAR. JMPF and CALLF take the same operand first and go through the ordinary case.
    add(M::JMP, ANY_FAR, ANY_MEMORY, 0xFF, 5, MODRM);
    add(M::JMPF, IMMEDIATE, NONE, 0xEA, 0, 0, Trail::Far);
    add(M::JMPF, ANY_MEMORY, NONE, 0xFF, 5, MODRM);
    add(M::CALL, IMMEDIATE, NONE, 0xE8, 0, 0, Trail::Rel32);
    add(M::CALL, NEAR, IMMEDIATE, 0xE8, 0, 0, Trail::Rel32);
    add(M::CALL, ANY_REG, NONE, 0xFF, 2, MODRM);
    add(M::CALL, ANY_MEMORY, NONE, 0xFF, 2, MODRM);
    add(M::CALL, ANY_FAR, IMMEDIATE, 0x9A, 0, 0, Trail::Far);
    add(M::CALL, ANY_FAR, ANY_MEMORY, 0xFF, 3, MODRM);
    add(M::CALLF, IMMEDIATE, NONE, 0x9A, 0, 0, Trail::Far);
    add(M::CALLF, ANY_MEMORY, NONE, 0xFF, 3, MODRM);

    struct Load {
        M m;
        uint8_t opcode;
        uint16_t flags;
    };
    Load const loads[] = {
        { M::LEA, 0x8D, 0 }, { M::LDS, 0xC5, 0 }, { M::LES, 0xC4, 0 }, { M::BOUND, 0x62, 0 },
        { M::LFS, 0xB4, TWO_BYTE }, { M::LGS, 0xB5, TWO_BYTE }, { M::LSS, 0xB2, TWO_BYTE },
    };
    for (Load const& l : loads)
        add(l.m, ANY_REG, ANY_MEMORY, l.opcode, 0, MODRM | SWAP | l.flags);
    // The base opcode reads a byte source and the next one a word source, so MOVZX EAX, BL uses 0F
    // B6 and MOVZX EAX, BX uses 0F B7. A memory source is read as a byte.
    for (auto [m, op] : { std::pair { M::MOVSX, uint8_t(0xBE) }, std::pair { M::MOVZX, uint8_t(0xB6) } }) {
        add(m, ANY_REG, ANY_REG8, op, 0, MODRM | SWAP | TWO_BYTE);
        add(m, ANY_REG, ANY_MEMORY, op, 0, MODRM | SWAP | TWO_BYTE);
        add(m, ANY_REG32, ANY_REG, uint8_t(op + 1), 0, MODRM | SWAP | TWO_BYTE);
    }
    for (auto [m, op] : { std::pair { M::BSF, uint8_t(0xBC) }, std::pair { M::BSR, uint8_t(0xBD) } }) {
        add(m, ANY_REG, ANY_REG, op, 0, MODRM | SWAP | TWO_BYTE);
        add(m, ANY_REG, ANY_MEMORY, op, 0, MODRM | SWAP | TWO_BYTE);
    }
    struct Bit {
        M m;
        uint8_t opcode, digit;
    };
    // A bit number in a register has its own opcode, with that register in the reg field. An
    // immediate bit number shares 0F BA among the four operations and the digit tells them apart:
    // BT EAX, 5 gives 0F BA E0 05.
    for (Bit b : { Bit { M::BT, 0xA3, 4 }, Bit { M::BTS, 0xAB, 5 }, Bit { M::BTR, 0xB3, 6 }, Bit { M::BTC, 0xBB, 7 } }) {
        add(b.m, ANY_REG, ANY_REG, b.opcode, 0, MODRM | TWO_BYTE);
        add(b.m, ANY_MEMORY, ANY_REG, b.opcode, 0, MODRM | TWO_BYTE);
        add(b.m, ANY_REG, IMMEDIATE, 0xBA, b.digit, MODRM | TWO_BYTE, Trail::Byte);
        add(b.m, ANY_MEMORY, IMMEDIATE, 0xBA, b.digit, MODRM | TWO_BYTE, Trail::Byte);
    }
    // These rows describe the form with an immediate count. The count is a third operand that the
    // table cannot express, so encode_instruction reads it and changes the row for CL.
    for (auto [m, op] : { std::pair { M::SHLD, uint8_t(0xA4) }, std::pair { M::SHRD, uint8_t(0xAC) } }) {
        add(m, ANY_REG, ANY_REG, op, 0, MODRM | TWO_BYTE, Trail::Byte);
        add(m, ANY_MEMORY, ANY_REG, op, 0, MODRM | TWO_BYTE, Trail::Byte);
    }
    for (auto [m, op] : { std::pair { M::XADD, uint8_t(0xC0) }, std::pair { M::CMPXCHG, uint8_t(0xB0) } }) {
        add(m, ANY_REG8, ANY_REG8, op, 0, MODRM | TWO_BYTE);
        add(m, ANY_MEMORY, ANY_REG8, op, 0, MODRM | TWO_BYTE);
        add(m, ANY_REG, ANY_REG, uint8_t(op + 1), 0, MODRM | TWO_BYTE);
        add(m, ANY_MEMORY, ANY_REG, uint8_t(op + 1), 0, MODRM | TWO_BYTE);
    }
    add(M::BSWAP, ANY_REG32, NONE, 0xC8, 0, REG_OP | TWO_BYTE);
    add(M::INVLPG, ANY_MEMORY, NONE, 0x01, 7, MODRM | TWO_BYTE);

    add(M::IN, AL, DX, 0xEC, 0, 0);
    add(M::IN, AX, DX, 0xED, 0, 0);
    add(M::IN, EAX, DX, 0xED, 0, 0);
    add(M::IN, AL, IMMEDIATE, 0xE4, 0, 0, Trail::Byte);
    add(M::IN, AX, IMMEDIATE, 0xE5, 0, 0, Trail::Byte);
    add(M::IN, EAX, IMMEDIATE, 0xE5, 0, 0, Trail::Byte);
    add(M::OUT, DX, AL, 0xEE, 0, 0);
    add(M::OUT, DX, AX, 0xEF, 0, 0);
    add(M::OUT, DX, EAX, 0xEF, 0, 0);
    add(M::OUT, IMMEDIATE, AL, 0xE6, 0, 0, Trail::Byte);
    add(M::OUT, IMMEDIATE, AX, 0xE7, 0, 0, Trail::Byte);
    add(M::OUT, IMMEDIATE, EAX, 0xE7, 0, 0, Trail::Byte);

    add(M::ENTER, IMMEDIATE, IMMEDIATE, 0xC8, 0, 0, Trail::Enter);
    add(M::INT, IMMEDIATE, NONE, 0xCD, 0, 0, Trail::Byte);
    for (auto [m, op] : { std::pair { M::RET, uint8_t(0xC3) }, std::pair { M::RETN, uint8_t(0xC3) },
             std::pair { M::RETF, uint8_t(0xCB) } }) {
        // The form that also releases stack space is one opcode lower and carries a 16-bit count:
        // RET is C3 and RET 8 is C2 08 00.
        plain(m, op);
        add(m, IMMEDIATE, NONE, uint8_t(op - 1), 0, 0, Trail::Word);
    }
    // The operand is accepted for its class alone: 0xD7 has no ModRM byte and lies outside the MOV
    // address range, so no address is written.
    add(M::XLAT, DIRECT, NONE, 0xD7, 0, 0);
    add(M::DB, IMMEDIATE, NONE, 0, 1, 0, Trail::Data);
    add(M::DW, IMMEDIATE, NONE, 0, 2, 0, Trail::Data);
    add(M::DD, IMMEDIATE, NONE, 0, 4, 0, Trail::Data);

    struct Plain {
        M m;
        uint8_t opcode;
        uint16_t flags;
    };
    Plain const plains[] = {
        { M::AAA, 0x37, 0 }, { M::AAD, 0xD5, SECOND }, { M::AAM, 0xD4, SECOND }, { M::AAS, 0x3F, 0 },
        { M::CBW, 0x98, WORD_OP }, { M::CWDE, 0x98, 0 }, { M::CWD, 0x99, WORD_OP }, { M::CDQ, 0x99, 0 },
        { M::CLC, 0xF8, 0 }, { M::CLD, 0xFC, 0 }, { M::CLI, 0xFA, 0 }, { M::CMC, 0xF5, 0 },
        { M::CMPSB, 0xA6, 0 }, { M::CMPSW, 0xA7, WORD_OP }, { M::CMPSD, 0xA7, 0 }, { M::DAA, 0x27, 0 },
        { M::DAS, 0x2F, 0 }, { M::HLT, 0xF4, 0 }, { M::INSB, 0x6C, 0 }, { M::INSW, 0x6D, WORD_OP },
        { M::INSD, 0x6D, 0 }, { M::INTO, 0xCE, 0 }, { M::IRET, 0xCF, 0 }, { M::IRETD, 0xCF, 0 },
        { M::LAHF, 0x9F, 0 }, { M::LEAVE, 0xC9, 0 }, { M::LODSB, 0xAC, 0 }, { M::LODSW, 0xAD, WORD_OP },
        { M::LODSD, 0xAD, 0 }, { M::MOVSB, 0xA4, 0 }, { M::MOVSW, 0xA5, WORD_OP }, { M::MOVSD, 0xA5, 0 },
        { M::NOP, 0x90, 0 }, { M::OUTSB, 0x6E, 0 }, { M::OUTSW, 0x6F, WORD_OP }, { M::OUTSD, 0x6F, 0 },
        { M::POPA, 0x61, WORD_OP }, { M::POPAD, 0x61, 0 }, { M::POPF, 0x9D, WORD_OP }, { M::POPFD, 0x9D, 0 },
        { M::PUSHA, 0x60, WORD_OP }, { M::PUSHAD, 0x60, 0 }, { M::PUSHF, 0x9C, WORD_OP },
        { M::PUSHFD, 0x9C, 0 }, { M::SAHF, 0x9E, 0 }, { M::SCASB, 0xAE, 0 }, { M::SCASW, 0xAF, WORD_OP },
        { M::SCASD, 0xAF, 0 }, { M::STC, 0xF9, 0 }, { M::STD, 0xFD, 0 }, { M::STI, 0xFB, 0 },
        { M::STOSB, 0xAA, 0 }, { M::STOSW, 0xAB, WORD_OP }, { M::STOSD, 0xAB, 0 }, { M::WAIT, 0x9B, 0 },
        { M::INVD, 0x08, TWO_BYTE }, { M::WBINVD, 0x09, TWO_BYTE }, { M::CPUID, 0xA2, TWO_BYTE },
        { M::RDTSC, 0x31, TWO_BYTE },
    };
    // AAD and AAM are the SECOND rows, and their second byte is the number base, ten.
    for (Plain const& p : plains)
        add(p.m, NONE, NONE, p.opcode, p.flags & SECOND ? 0x0A : 0, p.flags);

    // A direct memory operand serves wherever a register-based one does.
    size_t count = f.size();
    // count is taken before the loop because the loop appends to f; the copies it adds must not be
    // visited. Each row is copied into g first, since push_back may move the vector's storage.
    for (size_t i = 0; i < count; ++i) {
        Form g = f[i];
        if (g.first != ANY_MEMORY && g.second != ANY_MEMORY)
            continue;
        if (g.first == ANY_MEMORY)
            g.first = DIRECT;
        if (g.second == ANY_MEMORY)
            g.second = DIRECT;
        f.push_back(g);
    }
    return f;
}

// The forms grouped by mnemonic, in their order within each group, with
// where each mnemonic's group starts.
struct FormTable {
    std::vector<Form> forms;
    // Has one entry more than there are mnemonics, so the rows of m run from start[m] up to
    // start[m + 1] even for the last. A mnemonic without rows, such as OPT, has two equal bounds
    // and an empty run.
    uint16_t start[size_t(Mnemonic::Count) + 1] {};
};

FormTable make_form_table()
{
    FormTable t;
    std::vector<Form> all = build_forms();
    for (size_t m = 0; m < size_t(Mnemonic::Count); ++m) {
        t.start[m] = uint16_t(t.forms.size());
        for (Form const& f : all) {
            if (size_t(f.mnemonic) == m)
                t.forms.push_back(f);
        }
    }
    t.start[size_t(Mnemonic::Count)] = uint16_t(t.forms.size());
    return t;
}

// Returns the best matching row for the mnemonic and operand classes, or null when no row fits.
// The pointer stays valid because the table is built once, on the first call, and never changed.
Form const* find_form(Mnemonic m, uint8_t a, uint8_t b)
{
    static FormTable const s_table = make_form_table();
    Form const* first = s_table.forms.data() + s_table.start[size_t(m)];
    Form const* last = s_table.forms.data() + s_table.start[size_t(m) + 1];
    // Exact classes, then the narrow groups (low three bits set), then the
    // wide ones (low four bits set), mixed.
    uint8_t const a7 = a | 7, b7 = b | 7, a15 = a | 15, b15 = b | 15;
    uint8_t const tries[9][2] = {
        { a, b }, { a, b7 }, { a7, b }, { a7, b7 }, { a, b15 }, { a15, b }, { a7, b15 }, { a15, b7 }, { a15, b15 },
    };
    // The class pairs are the outer loop, so a narrower match beats a wider one wherever the rows
    // stand. MOV AL from a fixed address matches AL with DIRECT on the first try, before the
    // ANY_REG8 row copied for DIRECT can be reached.
    for (auto const& t : tries) {
        for (Form const* f = first; f < last; ++f) {
            if (f->first == t[0] && f->second == t[1])
                return f;
        }
    }
    return nullptr;
}

// Depends on the numbering of the classes: the register classes used as general operands must all
// stay below MEM32.
bool is_register(Operand const& o)
{
    return o.cls < MEM32;
}

// Works because each run of registers starts at a multiple of eight and is in the processor's own
// order. It is used for segment registers as well.
uint8_t register_number(Operand const& o)
{
    return o.cls & 7;
}

// With this OPT bit clear, range checks are skipped, so that an early pass can run over forward
// references whose labels have no proper value yet.
bool reports_errors()
{
    return (assembler_opt() & opt::REPORT_ERRORS) != 0;
}

// Emits the relative displacement to [target] in [bytes] bytes (1 or 4),
// measured from the end of the instruction.
void emit_relative(uint32_t target, int bytes)
{
    // Must be called when nothing but the displacement is left to emit, as P% plus its size is
    // taken as the instruction's end. A JMPS to itself at 1000 has P% at 1001 here, so d is 1000 -
    // 1002 = -2, stored as FE. P% is used even with offset assembly, because jumps depend on the
    // run-time address.
    int32_t d = int32_t(target - (program_counter() + uint32_t(bytes)));
    if (bytes == 1 && (d < -128 || d > 127) && reports_errors())
        raise(Error::JumpOutOfRange);
    emit_bytes(uint32_t(d), bytes);
}

// The ModRM mod field and displacement size for displacement [d]; a base
// of EBP or BP ([needs_byte]) cannot do without one.
void displacement_mode(int32_t d, uint8_t& mod, int& size, bool needs_byte)
{
    // With mod 0, the code for EBP or BP means a bare address instead, so a zero displacement has
    // to be written out as one zero byte. Displacements from -128 to 127 also take one byte; the
    // rest take four, which emit_modrm cuts to two for 16-bit addressing.
    if (d == 0 && !needs_byte) {
        mod = 0;
        size = 0;
    } else if (d >= -128 && d <= 127) {
        mod = 1;
        size = 1;
    } else {
        mod = 2;
        size = 4;
    }
}

// Emits the ModRM byte for [rm] (a register or memory operand) with [reg]
// in its reg field, and any SIB byte and displacement.
void emit_modrm(Operand const& rm, uint8_t reg)
{
    reg = uint8_t((reg & 7) << 3);
    if (is_register(rm) || (rm.cls >= SEGMENT && rm.cls < DIRECT)) {
        emit_byte(uint8_t(0xC0 | reg | register_number(rm)));
        return;
    }
    // Mod 0 with rm 5 stands for a plain 32-bit address with no register.
    if (rm.cls == DIRECT) {
        emit_byte(uint8_t(0x05 | reg));
        emit_bytes(uint32_t(rm.displacement), 4);
        return;
    }
    uint8_t mod;
    int size;
    if (rm.cls >= MEM16) {
        // The offset within the MEM16 classes is the rm code itself, one for each 16-bit register
        // combination. Code 6 is BP alone, the one that cannot go without a displacement.
        uint8_t r = rm.cls - MEM16;
        displacement_mode(rm.displacement, mod, size, r == 6);
        if (size == 4)
            size = 2;
        emit_byte(uint8_t(mod << 6 | reg | r));
        emit_bytes(uint32_t(rm.displacement), size);
        return;
    }
    int base = rm.base, index = rm.index;
    uint8_t scale = rm.scale;
    // Index code 4 means "no index" in a SIB byte, so ESP cannot be an index. The scale must be
    // one that two bits can hold: 1, 2, 4 or 8.
    if (index != NO_REGISTER && (index == 4 || (scale != 1 && scale != 2 && scale != 4 && scale != 8)))
        raise(Error::SyntaxError);
    if (base == NO_REGISTER) {
        if (scale == 1)
            raise(Error::SyntaxError);
        // A register times two is written as the register plus itself, which avoids the four-byte
        // displacement that an index without base needs. If the register is EBP, the call below
        // still adds its zero byte.
        if (scale == 2) {
            base = index;
            scale = 1;
        } else {
            // An index without base: SIB base 101 with mod 00 takes a
            // four-byte displacement.
            uint8_t ss = scale == 4 ? 2 : 3;
            emit_byte(uint8_t(0x04 | reg));
            emit_byte(uint8_t(ss << 6 | index << 3 | 5));
            emit_bytes(uint32_t(rm.displacement), 4);
            return;
        }
    }
    displacement_mode(rm.displacement, mod, size, base == 5);
    // Rm code 4 announces a SIB byte, so ESP as base needs one even without an index; the index
    // field then holds 4 for none. [ESP+8] with reg 0 gives 44 24 08, and [EBX+ECX*4] gives 04 8B.
    if (index == NO_REGISTER && base != 4) {
        emit_byte(uint8_t(mod << 6 | reg | base));
    } else {
        uint8_t ss = scale == 1 ? 0 : scale == 2 ? 1 : scale == 4 ? 2 : 3;
        emit_byte(uint8_t(mod << 6 | reg | 4));
        emit_byte(uint8_t(ss << 6 | (index == NO_REGISTER ? 4 : index) << 3 | base));
    }
    emit_bytes(uint32_t(rm.displacement), size);
}

// The operand of a third-operand form at [p], after spaces and commas:
// true when there is one.
bool third_operand(uint8_t const*& p)
{
    // The pointer ends up past the spaces and commas even when the answer is false, so a caller
    // must not expect it unmoved.
    while (*p == ' ' || *p == ',')
        ++p;
    return !at_operand_end(p);
}

// Strings are accepted in two places: DB stores the characters as they are, and CALL looks the
// string up as a system call name. An empty string after DB stores nothing.
void encode_string(Mnemonic m, Operand const& a, Operand const& b)
{
    if (b.cls != NONE || (m != M::DB && m != M::CALL))
        raise(Error::TypeMismatch);
    if (m == M::DB) {
        for (uint32_t i = 0; i < a.string.length; ++i)
            emit_byte(a.string.text[i]);
        return;
    }
    // Copy the name out of the string accumulator before anything else can
    // reuse it.
    uint8_t name[256];
    std::memcpy(name, a.string.text, a.string.length);
    uint32_t address = resolve_system_call(StringRef { name, a.string.length });
    if (address == 0)
        raise(Error::NoSuchSystemCall);
    // The opcode goes out first because emit_relative measures from the current P%.
    emit_byte(0xE8);
    emit_relative(address, 4);
}

}

// Settles the form, the third operand, the sizes and the opcode bits before it emits anything,
// then writes the bytes in the order the processor needs: prefixes, 0x0F, opcode, ModRM part,
// trailing data. The pointer p is read for a third operand and for the offset of a far address. A
// range error in a jump or the far offset can still arise after bytes were stored.
void encode_instruction(Mnemonic m, Operand const& a, Operand const& b, OperandSize size, uint8_t const*& p)
{
    if (m == M::OPT) {
        if (a.cls != IMMEDIATE || a.is_string || b.cls != NONE)
            raise(a.is_string ? Error::TypeMismatch : Error::SyntaxError);
        set_assembler_opt(uint32_t(a.value));
        return;
    }
    if (a.is_string || b.is_string) {
        if (b.is_string)
            raise(Error::TypeMismatch);
        encode_string(m, a, b);
        return;
    }
    // The breakpoint has a one-byte opcode of its own. Any other number takes the table row, CD
    // and the number.
    if (m == M::INT && a.cls == IMMEDIATE && a.value == 3 && b.cls == NONE) {
        emit_byte(0xCC);
        return;
    }

    Form const* form = find_form(m, a.cls, b.cls);
    if (!form)
        raise(Error::SyntaxError);
    // A copy, because the steps below change the opcode and the trail, and the table is shared by
    // every later instruction.
    Form f = *form;

    // Three operands: IMUL r, r/m, imm and SHLD/SHRD r/m, r, CL or imm.
    Operand third;
    bool has_third = false;
    // The lookup found the 0F AF row for two operands. If a third follows, the row is replaced by
    // 0x69, which has no 0x0F byte and takes an immediate: IMUL ECX, EDX, 10 gives 6B CA 0A.
    if (m == M::IMUL && b.cls != IMMEDIATE && b.cls != NONE && is_register(a) && third_operand(p)) {
        OperandSize ignored = OperandSize::None;
        third = parse_operand(p, ignored);
        if (third.cls != IMMEDIATE || third.is_string)
            raise(Error::SyntaxError);
        f = Form { m, f.first, f.second, 0x69, 0, MODRM | SWAP | SIGN, Trail::Immediate };
        has_third = true;
    } else if (m == M::SHLD || m == M::SHRD) {
        if (!third_operand(p))
            raise(Error::SyntaxError);
        // A separate pointer tries for CL, register 1 of the byte registers, so that p still
        // stands at the operand when it has to be read as an expression. The CL opcode is one
        // above the immediate one and has no count byte.
        uint8_t const* q = p;
        if (match_register(q, REG8) == 1) {
            p = q;
            f.opcode += 1;
            f.trail = Trail::None;
        } else {
            OperandSize ignored = OperandSize::None;
            third = parse_operand(p, ignored);
            if (third.cls != IMMEDIATE || third.is_string)
                raise(Error::SyntaxError);
            has_third = true;
        }
    }

    // Operand size: 16-bit registers and WORD against 32-bit registers and
    // DWORD. The source of MOVSX and MOVZX and the DX port do not count.
    bool word = size == OperandSize::Word, dword = size == OperandSize::Dword;
    // Collects the widths of the register operands into word and dword, which may already be set
    // by a size keyword. Byte registers set neither; the table's rows keep them apart.
    auto count = [&](Operand const& o, bool skip) {
        if (skip)
            return;
        if (o.cls >= REG16 && o.cls < MEM32)
            word = true;
        else if (o.cls >= REG32 && o.cls < REG16)
            dword = true;
    };
    bool extend = m == M::MOVSX || m == M::MOVZX;
    bool port = m == M::IN || m == M::OUT;
    count(a, port && a.cls == DX);
    count(b, extend || (port && b.cls == DX));
    // This is where MOV EAX, BX is refused: both registers match ANY_REG, so the table alone would
    // accept the pair.
    if (word && dword)
        raise(Error::SizeMismatch);

    uint8_t opcode = f.opcode;
    // Judged from the row's classes. It can be true for SHL EAX, CL too, which does no harm as
    // that form has no immediate. For SIZE_BIT rows the keyword replaces this guess.
    bool byte_size = f.first <= ANY_REG8 || f.second <= ANY_REG8;
    if (f.flags & SIZE_BIT) {
        if (size == OperandSize::None)
            raise(Error::SizeNeeded);
        byte_size = size == OperandSize::Byte;
        if (!byte_size)
            opcode |= 1;
    }

    // An immediate may stand in any of the three places: the third operand first, then the second,
    // then the first, as in PUSH 5 or OUT 32, AL. ENTER has two and reads both operands itself.
    Operand const& imm_operand = has_third ? third : (b.cls == IMMEDIATE ? b : a);
    int32_t imm = imm_operand.value;

    // Shifts by 1 have a form without a count byte.
    bool shift = f.trail == Trail::Byte && (f.opcode == 0xC0 || f.opcode == 0xC1) && !(f.flags & TWO_BYTE);
    if (shift && imm == 1) {
        opcode += 0x10;
        f.trail = Trail::None;
    }
    int imm_size = byte_size ? 1 : word ? 2 : 4;
    // Setting bit 1 selects the form whose byte is sign-extended to the operand size: 0x81 becomes
    // 0x83, 0x69 becomes 0x6B and PUSH's 0x68 becomes 0x6A. A byte operation is left alone, its
    // immediate being one byte already.
    if (f.trail == Trail::Immediate && (f.flags & SIGN) && !byte_size && imm >= -128 && imm <= 127) {
        opcode |= 2;
        imm_size = 1;
    }

    // The output is 32-bit code, so 16-bit operands need the 0x66 prefix and 16-bit addressing the
    // 0x67 prefix. Both must come before the opcode and its 0x0F byte.
    if (word || (f.flags & WORD_OP))
        emit_byte(0x66);
    if ((a.cls >= MEM16 && a.cls < SEGMENT) || (b.cls >= MEM16 && b.cls < SEGMENT) || (f.flags & WORD_ADDR))
        emit_byte(0x67);
    if (f.trail == Trail::Data) {
        // DB looks at bits 8 to 15, which must be all clear or all set: 200 and -1 pass, while 300
        // has 0x0100 there and raises the error. DW and DD values are not checked.
        if (f.digit == 1 && reports_errors()) {
            uint32_t high = uint32_t(imm) & 0xFF00;
            if (high != 0 && high != 0xFF00)
                raise(Error::JumpOutOfRange);
        }
        emit_bytes(uint32_t(imm), f.digit);
        // Leaves here because a Data row's opcode field is not an opcode and must not be emitted.
        return;
    }
    if (f.flags & TWO_BYTE)
        emit_byte(0x0F);

    if (f.flags & REG_OP) {
        Operand const& r = (f.flags & SWAP) ? b : a;
        emit_byte(uint8_t(opcode | register_number(r)));
    } else {
        emit_byte(opcode);
    }
    if (f.flags & SECOND)
        emit_byte(f.digit);
    if (f.flags & MODRM) {
        if (f.flags & SAME_RM)
            emit_modrm(a, register_number(a));
        else if (f.flags & SWAP)
            emit_modrm(b, register_number(a));
        else if (f.first == ANY_FAR)
            emit_modrm(b, f.digit);
        else if (f.second == NONE || f.second == IMMEDIATE || f.second == CL)
            emit_modrm(a, f.digit);
        else
            emit_modrm(a, register_number(b));
    }
    // The accumulator forms of MOV with a direct memory operand.
    if (!(f.flags & (MODRM | TWO_BYTE)) && opcode >= 0xA0 && opcode <= 0xA3)
        emit_bytes(uint32_t(a.cls == DIRECT ? a.displacement : b.displacement), 4);

    // Uses the trail in the copied row, which the shift by 1 and the CL form of SHLD and SHRD may
    // have reset to None.
    switch (f.trail) {
    case Trail::None:
    case Trail::Data:
        break;
    case Trail::Byte:
        emit_bytes(uint32_t(imm), 1);
        break;
    case Trail::Word:
        emit_bytes(uint32_t(imm), 2);
        break;
    case Trail::Immediate:
        emit_bytes(uint32_t(imm), imm_size);
        break;
    case Trail::Rel8:
        emit_relative(uint32_t(imm), 1);
        break;
    case Trail::Rel32:
        emit_relative(uint32_t(imm), 4);
        break;
    case Trail::Enter:
        // The stack space comes first as two bytes, then the nesting level as one.
        emit_bytes(uint32_t(a.value), 2);
        emit_bytes(uint32_t(b.value), 1);
        break;
    // A far address is written segment:offset. The segment was parsed as an ordinary operand that
    // stops at the colon, and the colon must be taken here or the block loop would read it as the
    // end of the statement. In memory the order is reversed: JMPF 8:4096 gives EA 00 10 00 00 08
    // 00.
    case Trail::Far: {
        skip_spaces(p);
        if (*p != ':')
            raise(Error::SyntaxError);
        ++p;
        int32_t offset = eval_integer(p);
        emit_bytes(uint32_t(offset), 4);
        emit_bytes(uint32_t(imm), 2);
        break;
    }
    }
}

}
