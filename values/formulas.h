#pragma once
// Formula records. A numeric expression built only of remembered Numbers
// (numeric variables and constants), array elements, the arithmetic and
// logical operators, relations, unary minus, brackets and the numeric
// functions of one argument (SQR, SIN, EXP, ...) gives the same value when
// its operations are applied in the order the evaluator applies them, read
// from a list made once: T=ZR*ZR-ZI*ZI+CR is ZR ZR * ZI ZI * - CR +. Such an
// expression keeps a formula record by the text address it starts at: its
// operations in that order (postfix), the storage of each operand, and
// where the evaluator left the text. Read through its record, it costs one
// dispatch an operation, an operand being read by the operation that takes
// it, and the operations themselves being those of the evaluator.
//
// A record is made right after the evaluator has read the expression, from
// the text and the text slots filled by that reading, and is kept only when
// reading it through the record gives the same bits and ends at the same
// place. It is good while the text generation it was made under lasts, as
// the slots are. Reading operands changes nothing, so an element whose
// subscripts are out of range, or anything else a record cannot serve,
// leaves the whole expression to the evaluator, from its start.

#include "core/address_space.h"
#include "values/evaluator.h"
#include "values/text_cache.h"
#include "values/variables.h"

#include <cstdint>

namespace zub {

// One step of a formula: [kind] says what it does (formulas.cpp), [op] is
// its operator's code or its function's number, and an operand is in the
// step itself: a variable by its storage's address in [value], and in
// [mask] 1 when its fifth byte is its own (a Number's) or 0 (an
// integer's); a constant by its first four bytes in [value] and its fifth in
// [fifth]; an array by the address of the field holding its descriptor's
// address, with its element size in [mask].
struct FormulaStep {
    uint8_t kind;
    uint8_t op;
    uint8_t mask;
    uint8_t fifth;
    uint32_t value;
};
static_assert(sizeof(FormulaStep) == 8);

constexpr uint32_t FORMULA_STEPS = 30;

struct alignas(64) FormulaRecord {
    ProgramPointer<uint8_t const> key;
    uint32_t generation;
    uint8_t end; // the offset from [key] where the evaluator left the text
    uint8_t steps;
    // For an assignment: the offset from [key] where the expression starts,
    // and the lvalue kind and storage of the variable assigned; 0 for an
    // expression.
    uint8_t start;
    uint8_t target_kind;
    ProgramPointer<uint8_t> target;
    // The steps in the order they are applied, ended by the end step.
    FormulaStep step[FORMULA_STEPS];
};
static_assert(sizeof(FormulaRecord) == 256);

// The same size as the chain records' table, so that the expression at a
// text address has its chain record and its formula record in the same
// place of each.
extern RecordTable<FormulaRecord, 512> g_formula_records;

// Assignment records: a statement that assigns a formula, or a lone
// Number variable, to a remembered numeric variable keeps, by the text
// address of the statement, the formula's steps and a last one that stores
// the value.
extern RecordTable<FormulaRecord, 512> g_assignment_records;

// Runs the assignment at [pc] through its record: true with [pc] after the
// statement; false, nothing done, when it has none.
bool assign_formula(uint8_t const*& pc);

struct ChainRecord;

// Makes, where it can, the record of the assignment at [statement] just
// run, which stored the expression from [start] to [end], whose chain
// record is [chain], at the numeric variable [target].
void make_assignment(uint8_t const* statement, Lvalue target, uint8_t const* start, uint8_t const* end,
                     ChainRecord const& chain);

// Makes the formula record of the expression that runs from [start] to
// [end], which the evaluator has just read to [value]: true when it is of
// a formula's shape and its record reads it to the same value.
bool make_formula(uint8_t const* start, uint8_t const* end, Packed value);

// Evaluates the expression at [p] through its formula record, or by the
// evaluator when it has none or the record cannot serve it.
Packed eval_formula(uint8_t const*& p);

}
