// Reading assembler operands: register names, memory operands with their
// base, index, scale and displacement, segment overrides, size keywords,
// SHORT, NEAR and FAR, and immediates evaluated as BASIC expressions.

#include "assembler/operands.h"

#include "assembler/assembler.h"
#include "core/errors.h"
#include "program/names.h"
#include "program/tokens.h"
#include "values/variables.h"

namespace zub {

namespace {

// The index match_in returns is added to the group's first class, so the order must stay that of
// the class numbers in operands.h: BL at index 3 becomes REG8 + 3.
char const* const s_reg8[8] = { "AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH" };
char const* const s_reg32[8] = { "EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI" };
char const* const s_reg16[8] = { "AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI" };
// A longer form stands before the shorter one it begins with: were BX tried first, [BX+SI] would
// match it and leave +SI to be evaluated as a displacement. The index is also the offset from
// MEM16.
char const* const s_mem16[8] = { "BX+SI", "BX+DI", "BP+SI", "BP+DI", "SI", "DI", "BP", "BX" };
char const* const s_float[8] = { "ST0", "ST1", "ST2", "ST3", "ST4", "ST5", "ST6", "ST7" };
char const* const s_segments[6] = { "ES", "CS", "SS", "DS", "FS", "GS" };
// Parallel to s_segments: FS at index 4 gives the prefix 0x64.
uint8_t const s_segment_prefix[6] = { 0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65 };
char const* const s_sizes[3] = { "BYTE", "WORD", "DWORD" };
char const* const s_distances[3] = { "SHORT", "NEAR", "FAR" };

uint8_t upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

// A character that would continue a name, so that the register name before
// it is only the start of a variable's name (ALPHA, BYTES%).
bool continues_name(uint8_t c)
{
    return is_name_char(c) || c == '%' || c == '$' || c == '(';
}

// Matches [word] at [p] ignoring case, not followed by a name character.
bool match_word(uint8_t const*& p, char const* word)
{
    // Works on a copy so that [p] stays put on failure, which lets callers try one name after
    // another from the same place.
    uint8_t const* q = p;
    for (; *word; ++word, ++q) {
        if (upper(*q) != uint8_t(*word))
            return false;
    }
    if (continues_name(*q))
        return false;
    p = q;
    return true;
}

// Matches [name] at [p] as match_word does, spaces allowed around a "+"
// in it ([BX + SI]).
bool match_spaced(uint8_t const*& p, char const* name)
{
    uint8_t const* q = p;
    for (; *name; ++name) {
        if (*name == '+')
            skip_spaces(q);
        if (upper(*q) != uint8_t(*name))
            return false;
        ++q;
        if (*name == '+')
            skip_spaces(q);
    }
    if (continues_name(*q))
        return false;
    p = q;
    return true;
}

int match_in(uint8_t const*& p, char const* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (match_word(p, names[i]))
            return i;
    }
    return -1;
}

// Reads a scale digit at [p].
uint8_t read_scale(uint8_t const*& p)
{
    skip_spaces(p);
    uint8_t c = *p;
    if (c < '0' || c > '9')
        raise(Error::SyntaxError);
    ++p;
    return uint8_t(c - '0');
}

// Adds the register [reg] scaled by [scale] (0 when no scale was written)
// to the memory operand [o].
void add_register(Operand& o, int reg, uint8_t scale)
{
    // The first unscaled register becomes the base; a scaled one, or a second unscaled one,
    // becomes the index. [EAX*4+EBX] gives index EAX, scale 4 and base EBX; [EAX+EBX] gives base
    // EAX and index EBX with scale 1. Two scaled registers are an error, since there is one index.
    if (scale == 0 && o.base == NO_REGISTER) {
        o.base = int8_t(reg);
        return;
    }
    if (o.index != NO_REGISTER)
        raise(Error::SyntaxError);
    o.index = int8_t(reg);
    o.scale = scale == 0 ? 1 : scale;
}

// Reads the displacement expressions and the "]" that end a memory operand.
void read_displacement(uint8_t const*& p, Operand& o)
{
    skip_spaces(p);
    if (*p != ']') {
        int32_t d = eval_integer(p);
        // Added as unsigned, so that an overflowing sum wraps instead of being undefined.
        o.displacement = int32_t(uint32_t(o.displacement) + uint32_t(d));
        skip_spaces(p);
    }
    if (*p != ']')
        raise(Error::SyntaxError);
    ++p;
}

// The rest of a 32-bit memory operand after "[" and its first register.
void read_memory32(uint8_t const*& p, Operand& o, int first)
{
    // The class follows the first register written, even when that one ends up as the index:
    // [ESI*4+EBX] is MEM32 + 6 although its base is EBX.
    o.cls = uint8_t(operand_class::MEM32 + first);
    skip_spaces(p);
    uint8_t scale = 0;
    if (*p == '*') {
        ++p;
        scale = read_scale(p);
    }
    add_register(o, first, scale);
    skip_spaces(p);
    if (*p == '+') {
        // Looks ahead on a copy: unless a register term follows, [p] stays on the "+" and
        // read_displacement takes it as the start of the expression, as in [EBX+8].
        uint8_t const* q = p + 1;
        skip_spaces(q);
        int reg = match_register(q, operand_class::REG32);
        if (reg >= 0) {
            skip_spaces(q);
            scale = 0;
            if (*q == '*') {
                ++q;
                scale = read_scale(q);
            }
            add_register(o, reg, scale);
            p = q;
        } else if (*q >= '0' && *q <= '9') {
            // The scale may also stand before the register, as in [EBX+4*ESI]. In [EBX+16] the
            // character after the 1 is no "*", so the whole +16 is left to the displacement.
            uint8_t const* r = q + 1;
            skip_spaces(r);
            if (*r == '*') {
                ++r;
                skip_spaces(r);
                reg = match_register(r, operand_class::REG32);
                if (reg < 0)
                    raise(Error::SyntaxError);
                add_register(o, reg, uint8_t(*q - '0'));
                p = r;
            }
        }
    }
    read_displacement(p, o);
}

// A memory operand must follow a segment override or a size keyword.
Operand memory_operand(uint8_t const*& p, OperandSize& size)
{
    // The recursion lets a size keyword and an override be combined: WORD PTR ES:[BX] sets [size],
    // then emits 0x26, then reads [BX].
    Operand o = parse_operand(p, size);
    if (!is_memory(o))
        raise(Error::SyntaxError);
    return o;
}

}

bool is_assembler_separator(uint8_t c)
{
    switch (c) {
    case '+': case '-': case '*': case ' ': case ',': case ']': case '\\': case ';': case ':': case ASSEMBLER_CR:
        return true;
    default:
        return false;
    }
}

bool at_operand_end(uint8_t const* p)
{
    switch (*p) {
    case ']': case '\\': case ';': case ':': case ASSEMBLER_CR:
        return true;
    default:
        return false;
    }
}

int match_register(uint8_t const*& p, uint8_t group)
{
    switch (group) {
    case operand_class::REG8:
        return match_in(p, s_reg8, 8);
    case operand_class::REG32:
        return match_in(p, s_reg32, 8);
    default:
        return match_in(p, s_reg16, 8);
    }
}

// Tries the fixed spellings first and an expression last, because a register name would otherwise
// be evaluated as a variable. A failed match leaves [p] where it was, so the next form starts from
// the same character.
Operand parse_operand(uint8_t const*& p, OperandSize& size)
{
    using namespace operand_class;
    while (*p == ' ' || *p == ',')
        ++p;
    Operand o;
    // A missing operand is no error here: it keeps the class NONE, and [p] stays on the character
    // that ended the list.
    if (at_operand_end(p))
        return o;
    int n;
    if ((n = match_in(p, s_reg8, 8)) >= 0) {
        o.cls = uint8_t(REG8 + n);
        return o;
    }
    if ((n = match_in(p, s_float, 8)) >= 0) {
        o.cls = uint8_t(FLOAT + n);
        return o;
    }
    if ((n = match_in(p, s_reg32, 8)) >= 0) {
        o.cls = uint8_t(REG32 + n);
        return o;
    }
    if ((n = match_in(p, s_reg16, 8)) >= 0) {
        o.cls = uint8_t(REG16 + n);
        return o;
    }
    if (*p == '[') {
        // The bracket is consumed only when a register form follows; otherwise [p] still points at
        // it for the DIRECT case below.
        uint8_t const* q = p + 1;
        skip_spaces(q);
        if ((n = match_in(q, s_reg32, 8)) >= 0) {
            p = q;
            read_memory32(p, o, n);
            return o;
        }
        // The match is made in the loop condition, so [n] stops at the form found, or at 8 when
        // there is none.
        for (n = 0; n < 8 && !match_spaced(q, s_mem16[n]); ++n) {
        }
        if (n < 8) {
            p = q;
            o.cls = uint8_t(MEM16 + n);
            read_displacement(p, o);
            return o;
        }
    }
    {
        uint8_t const* q = p;
        if ((n = match_in(q, s_segments, 6)) >= 0) {
            skip_spaces(q);
            if (*q == ':') {
                p = q + 1;
                // The prefix goes out during parsing and so lands ahead of the instruction's own
                // bytes, as encode_instruction needs the finished operands. Without the colon the
                // name is the segment register itself, as in MOV ES,AX.
                emit_byte(s_segment_prefix[n]);
                return memory_operand(p, size);
            }
            p = q;
            o.cls = uint8_t(SEGMENT + n);
            return o;
        }
    }
    if ((n = match_in(p, s_sizes, 3)) >= 0) {
        // None is 0 in OperandSize, hence the one added: WORD at index 1 becomes Word, 2.
        size = OperandSize(n + 1);
        skip_spaces(p);
        // PTR can arrive as a single token byte or as letters, and it may be left out, so the
        // result of match_word is ignored.
        if (*p == uint8_t(Token::Ptr))
            ++p;
        else
            match_word(p, "PTR");
        return memory_operand(p, size);
    }
    if ((n = match_in(p, s_distances, 3)) >= 0) {
        // Only the distance is returned; the target after it stays at [p] to be read as an operand
        // of its own.
        o.cls = uint8_t(SHORT + n);
        return o;
    }
    if (*p == '[') {
        ++p;
        skip_spaces(p);
        // Checked here because read_displacement accepts an empty displacement, which is right
        // only after a register.
        if (*p == ']')
            raise(Error::SyntaxError);
        o.cls = DIRECT;
        read_displacement(p, o);
        return o;
    }
    Value v = eval_expression(p);
    if (v.is_string) {
        o.cls = IMMEDIATE;
        o.is_string = true;
        o.string = v.string;
        return o;
    }
    int32_t value = to_integer(v.number);
    // A number directly before a bracket is an extra displacement: 8[BX+2] is parsed as [BX+2] and
    // ends with 2 + 8 = 10. What follows must be a memory operand.
    if (*p == '[') {
        o = parse_operand(p, size);
        if (!is_memory(o))
            raise(Error::SyntaxError);
        o.displacement = int32_t(uint32_t(o.displacement) + uint32_t(value));
        return o;
    }
    o.cls = IMMEDIATE;
    o.value = value;
    return o;
}

}
