// Assembler blocks: the block loop across lines, labels, mnemonics and
// prefixes, OPT, the byte output and the listing.

#include "assembler/assembler.h"

#include "assembler/encoder.h"
#include "assembler/mnemonics.h"
#include "assembler/operands.h"
#include "core/errors.h"
#include "engine/output.h"
#include "program/names.h"
#include "program/tokens.h"
#include "values/evaluator.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

char const* const s_names[] = {
#define ZUB_NAME(name) #name,
    ZUB_MNEMONICS(ZUB_NAME)
#undef ZUB_NAME
};

uint8_t* static_integer(char name)
{
    return g_variable_block + vb::STATIC_A + 4 * (name - 'A');
}

void add_to_static(char name, uint32_t amount)
{
    uint32_t v;
    std::memcpy(&v, static_integer(name), 4);
    v += amount;
    std::memcpy(static_integer(name), &v, 4);
}

// The address in interpreter memory that [address] names, or null when an
// assembled byte may not go there.
uint8_t* emit_target(uint32_t address)
{
    if (address < g_memory.base || address >= g_stack_pointer)
        return nullptr;
    uint8_t* target = address_of(address);
    if (!memory_accessible(target, 1, true))
        return nullptr;
    return target;
}

// Reads the mnemonic at [p]: keyword tokens (AND, CALL, DIV, INT, NOT, OR,
// WAIT) read as their spelling, so CALLF and INTO are found too. Leaves [p]
// after the name; raises "Syntax error" for a name not in the table.
Mnemonic read_mnemonic(uint8_t const*& p)
{
    // The next few characters with tokens spelt out, and where each
    // character came from.
    uint8_t text[16];
    uint8_t const* from[17];
    int n = 0;
    uint8_t const* q = p;
    while (n < 15) {
        uint8_t c = *q;
        if (c >= 0x80 || (c >= 0x01 && c <= 0x0C && c != 0x0A)) {
            char const* spelling = keyword_text(c);
            if (!spelling)
                break;
            size_t length = std::strlen(spelling);
            // A conditional keyword's spelling ends in a space.
            while (length > 0 && spelling[length - 1] == ' ')
                --length;
            if (n + int(length) > 15)
                break;
            for (size_t i = 0; i < length; ++i) {
                from[n] = i == 0 ? q : nullptr;
                text[n++] = uint8_t(spelling[i]);
            }
            ++q;
            continue;
        }
        from[n] = q;
        text[n++] = c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
        if (c == ASSEMBLER_CR)
            break;
        ++q;
    }
    from[n] = q;
    text[n] = ASSEMBLER_CR;
    for (int m = 0; m < int(Mnemonic::Count); ++m) {
        size_t length = std::strlen(s_names[m]);
        if (int(length) > n || std::memcmp(text, s_names[m], length) != 0)
            continue;
        if (!is_assembler_separator(text[length]) || !from[length])
            continue;
        p = from[length];
        return Mnemonic(m);
    }
    raise(Error::SyntaxError);
}

// A label: "." and a numeric variable, set to P%.
void define_label(uint8_t const*& p)
{
    ++p;
    uint8_t const* q = p;
    while (is_name_char(*q))
        ++q;
    if (*q == '%' || *q == '$')
        ++q;
    if (*q == '(')
        raise(Error::BadUseOfArray);
    Lvalue lv = get_lvalue_or_create(p);
    if (is_whole_array(lv))
        raise(Error::BadUseOfArray);
    if (is_string_kind(lv.kind))
        raise(Error::TypeMismatch);
    if (!(assembler_opt() & opt::REPORT_ERRORS)) {
        Value old = load_value(lv);
        if (!old.number.is_zero())
            raise(Error::MultipleLabel);
    }
    store_value(lv, integer_value(int32_t(program_counter())));
}

void assemble_instruction(uint8_t const*& p)
{
    Mnemonic m = read_mnemonic(p);
    while (m == Mnemonic::LOCK || m == Mnemonic::REP || m == Mnemonic::REPE || m == Mnemonic::REPZ
           || m == Mnemonic::REPNE || m == Mnemonic::REPNZ) {
        emit_byte(m == Mnemonic::LOCK ? 0xF0 : m == Mnemonic::REPNE || m == Mnemonic::REPNZ ? 0xF2 : 0xF3);
        skip_spaces(p);
        if (at_operand_end(p))
            return;
        m = read_mnemonic(p);
    }
    OperandSize size = OperandSize::None;
    Operand a = parse_operand(p, size);
    Operand b;
    if (a.cls != operand_class::NONE) {
        b = parse_operand(p, size);
        // The string of a first operand lives in the string accumulator,
        // which the second operand's evaluation may overwrite.
        if (a.is_string && b.cls != operand_class::NONE)
            raise(Error::TypeMismatch);
    }
    encode_instruction(m, a, b, size, p);
}

void output_hex(uint32_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        output_byte(uint8_t("0123456789ABCDEF"[(value >> (4 * i)) & 15]));
}

// Moves the counted output to [column]; from past it, on a new line.
void move_to_column(uint32_t column)
{
    if (output_count() > column)
        output_newline();
    output_spaces(column - output_count());
}

// Lists one statement: its address, the bytes stored from [stored] on, the
// label from [label] to [label_end] and the text from [text] to [end].
void list_statement(uint32_t address, uint32_t stored, uint32_t count, uint8_t const* label,
    uint8_t const* label_end, uint8_t const* text, uint8_t const* end)
{
    output_hex(address, 8);
    output_byte(' ');
    for (uint32_t i = 0; i < count; ++i) {
        if (output_count() >= 29) {
            output_newline();
            output_spaces(9);
        }
        uint8_t* byte = emit_target(stored + i);
        output_hex(byte ? *byte : 0, 2);
        output_byte(' ');
    }
    if (label) {
        move_to_column(30);
        for (uint8_t const* c = label; c < label_end; ++c)
            output_byte(*c);
        output_byte(' ');
    }
    while (end > text && end[-1] == ' ')
        --end;
    if (end > text) {
        move_to_column(40);
        bool quoted = false;
        for (uint8_t const* c = text; c < end; ++c) {
            if (*c == '"')
                quoted = !quoted;
            if (quoted) {
                output_byte(*c);
            } else if (*c >= 0x01 && *c <= 0x0C && *c != 0x0A) {
                // WAIT and the other extended tokens list as their
                // keywords here, not as the control bytes they share.
                for (char const* k = keyword_text(*c); k && *k; ++k)
                    output_byte(uint8_t(*k));
            } else {
                list_byte(*c, [](uint8_t b) { output_byte(b); });
            }
        }
    }
    output_newline();
}

// Skips a comment: ";" or "\" to the next ":" or the end of the line.
void skip_comment(uint8_t const*& p)
{
    if (*p != ';' && *p != '\\')
        return;
    while (*p != ':' && *p != ASSEMBLER_CR)
        ++p;
}

// Assembles the statement at [p] and lists it when OPT asks.
void assemble_statement(uint8_t const*& p)
{
    set_current_statement(p);
    uint32_t address = program_counter();
    uint32_t stored = (assembler_opt() & opt::OFFSET) ? offset_counter() : address;
    uint8_t const* label = nullptr;
    uint8_t const* label_end = nullptr;
    if (*p == '.') {
        label = p;
        define_label(p);
        label_end = p;
        skip_spaces(p);
    }
    uint8_t const* text = p;
    if (!at_operand_end(p))
        assemble_instruction(p);
    skip_spaces(p);
    skip_comment(p);
    if (*p != ':' && *p != ASSEMBLER_CR && *p != ']')
        raise(Error::SyntaxError);
    if (assembler_opt() & opt::LISTING) {
        // An operand's function may have moved P% itself: list no bytes
        // then rather than a run the statement cannot have made.
        uint32_t count = program_counter() - address;
        if (count > 256)
            count = 0;
        list_statement(address, stored, count, label, label_end, text, p);
    }
}

// The polls a line start makes, without events: quit and Escape act at
// once; a due teletext flash waits for the next statement's poll.
void poll_between_lines()
{
    uint8_t flags = host_flags();
    if (flags & host_flag::QUIT) [[unlikely]]
        unwind(Unwind::Quit);
    if (flags & host_flag::ESCAPE) [[unlikely]]
        escape_error();
}

}

char const* mnemonic_name(Mnemonic m)
{
    return s_names[uint8_t(m)];
}

void emit_byte(uint8_t byte)
{
    bool offset = (assembler_opt() & opt::OFFSET) != 0;
    uint32_t address = offset ? offset_counter() : program_counter();
    uint8_t* target = emit_target(address);
    if (!target)
        raise(Error::AddressOutOfRange);
    note_text_write(target);
    *target = byte;
    add_to_static('P', 1);
    if (offset)
        add_to_static('O', 1);
}

void emit_bytes(uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        emit_byte(uint8_t(value >> (8 * i)));
}

Flow assemble_block(uint8_t const*& p)
{
    for (;;) {
        while (*p == ' ' || *p == ':')
            ++p;
        if (*p == ']') {
            ++p;
            set_assembler_opt(opt::AT_BLOCK_END);
            return Flow::Statement;
        }
        if (*p == ASSEMBLER_CR) {
            ++p;
            if (p[0] == 0)
                return Flow::Line;
            enter_line(p);
            p += 3;
            poll_between_lines();
            continue;
        }
        assemble_statement(p);
    }
}

}
