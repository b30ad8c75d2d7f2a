#pragma once
// Argument records. A statement whose arguments are integer expressions
// separated by commas (PLOT k,x,y; MOVE x,y; LINE x1,y1,x2,y2) reads each
// through its chain record: a lookup, a room check and a shape test an
// argument. When every argument is a remembered integer alone or a chain of
// two with one operator (X%, 69, X%+16), the list keeps one record by the
// text address it starts at: the storage of each operand, the operators,
// and where the list ends (after its spaces). Read through it, the list
// costs one lookup, one room check and a load an operand.
//
// A record is made from the chain records of the arguments right after the
// statement has read them, and only when the text between them is commas
// and spaces; a list of other arguments keeps a record that serves nothing,
// so that it is not looked at again. The facts are the chain records'
// (each operand's storage, good while the text generation lasts), copied:
// another expression may take a chain record's place. An operation whose
// integer result does not exist leaves the list to the statement's general
// reading, from its start: reading operands changes nothing.

#include "values/chains.h"

#include <cstdint>
#include <cstring>

namespace zub {

constexpr uint32_t MAX_ARGUMENTS = 4;

// What a record does with its list.
enum class ArgumentShape : uint8_t {
    None,      // nothing: the statement reads the list itself
    Plain,     // every argument is an operand alone
    Operators, // some argument has an operator
};

struct alignas(64) ArgumentRecord {
    ProgramPointer<uint8_t const> key;
    uint32_t generation;
    uint8_t end;   // the offset from [key] of the text after the list
    uint8_t count; // the arguments
    ArgumentShape shape;
    uint8_t operators; // bit i set when argument i has an operator
    Operator op[MAX_ARGUMENTS];
    // The storage of each argument's first operand and of its second
    // (beyond [count], a zero constant).
    ProgramPointer<uint8_t const> first[MAX_ARGUMENTS];
    ProgramPointer<uint8_t const> second[MAX_ARGUMENTS];
    uint8_t constant[2 * MAX_ARGUMENTS][4]; // storage of the constant operands

    // The value of argument [i] of a plain list.
    [[gnu::always_inline]] int32_t integer(uint32_t i) const
    {
        int32_t value;
        std::memcpy(&value, first[i], 4);
        return value;
    }
};
static_assert(sizeof(ArgumentRecord) == 128);

extern RecordTable<ArgumentRecord, 256> g_argument_records;

// The record of the plain argument list at [p], the room the first operand
// would check checked (it covers the others), or null. The caller reads
// the values with integer() and moves [p] on by the record's end.
[[gnu::always_inline]] inline ArgumentRecord const* plain_arguments(uint8_t const* p)
{
    ArgumentRecord const* r = g_argument_records.find(p);
    if (!r || r->shape != ArgumentShape::Plain) [[unlikely]]
        return nullptr;
    if (!has_room(vb_word(vb::FREE), g_stack_pointer)) [[unlikely]]
        check_room();
    return r;
}

// Reads the argument list at [p] through its record, of either shape:
// returns the number of arguments, with their values in [out] (room for
// MAX_ARGUMENTS) and [p] after the list and its spaces; 0, nothing read,
// when the list has no record that serves it, or an operation has no
// integer result.
uint32_t read_recorded_integers(uint8_t const*& p, int32_t* out);

// Records the list of [count] integer arguments that runs from [start] to
// [end] (after its spaces), which the statement has just read, each
// argument through eval_recorded_packed, when it has no record.
void record_integers(uint8_t const* start, uint8_t const* end, uint32_t count);

}
