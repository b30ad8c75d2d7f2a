#pragma once
// Integer chains. An expression whose operands are all remembered integers
// (static integers, remembered integer variables and integer constants)
// and whose operators come in falling or equal precedence, with brackets
// only at its start (S%*31+I%, K%+P%, (S%*31+I%) MOD 1000003, N%<=8190),
// gives the same value when its operations are applied one by one as they
// are written. Such an expression keeps a record by the text address it
// starts at: the storage of each operand, its operators, and where the
// evaluator left the text. Read through its record, the expression costs
// one load and one integer operation an operand.
//
// A record is made from the text right after the evaluator has read it, so
// every name and constant in it is in the text slots; it is good while the
// text generation it was made under lasts, as the slots are, and only
// program and library text is recorded. An operation whose integer result
// does not exist (an overflow, a division by zero) leaves the expression to
// the evaluator, which raises the error or goes on in real arithmetic:
// reading operands changes nothing, so starting again is safe.

#include "core/memory.h"
#include "values/evaluator.h"
#include "values/formulas.h"
#include "values/text_cache.h"
#include "values/variables.h"

#include <cstdint>
#include <cstring>

namespace zub {

constexpr uint32_t CHAIN_STEPS = 5;
// The step count of a record for an expression of another shape: a lone
// Number variable (its storage in source[0]), a formula
// (values/formulas.h), or anything else.
constexpr uint8_t ONE_NUMBER = 0xFD;
constexpr uint8_t FORMULA = 0xFE;
constexpr uint8_t NOT_CHAIN = 0xFF;

struct alignas(64) ChainRecord {
    ProgramPointer<uint8_t const> key;
    uint32_t generation;
    uint8_t end;   // the offset from [key] where the evaluator left the text
    uint8_t steps; // the operations; NOT_CHAIN for another shape
    Operator op[CHAIN_STEPS];
    ProgramPointer<uint8_t const> source[CHAIN_STEPS + 1]; // each operand's storage
    uint8_t constant[CHAIN_STEPS + 1][4];   // storage of the constant operands
};
static_assert(sizeof(ChainRecord) == 64);

extern RecordTable<ChainRecord, 512> g_chain_records;

// Evaluates the expression at [p] as eval_expression_packed does, making
// its record when it has none.
Packed eval_unrecorded_packed(uint8_t const*& p);

// Evaluates the expression at [p], whose record [r] is of a shape other
// than a chain, as eval_expression_packed does. Out of line, so that the
// chains' callers stay small.
Packed eval_other_shape(uint8_t const*& p, ChainRecord const& r);

// Evaluates the expression at [p] as eval_expression_packed does, through
// its record when it has one of a chain.
[[gnu::always_inline]] inline Packed eval_recorded_packed(uint8_t const*& p)
{
    ChainRecord const* record = g_chain_records.find(p);
    if (!record) [[unlikely]]
        return eval_unrecorded_packed(p);
    ChainRecord const& r = *record;
    if (r.steps >= ONE_NUMBER) [[unlikely]]
        return eval_other_shape(p, r);
    // The room check the first operand would make covers the others.
    check_room();
    int32_t value;
    std::memcpy(&value, r.source[0], 4);
    for (uint32_t i = 0; i < r.steps; ++i) {
        int32_t operand;
        std::memcpy(&operand, r.source[i + 1], 4);
        if (!integer_operate(r.op[i], value, operand, value)) [[unlikely]]
            return eval_expression_packed(p);
    }
    p += r.end;
    return pack_integer(value);
}

// eval_integer through the expression's record.
inline int32_t eval_recorded_integer(uint8_t const*& p)
{
    return integer_of(eval_recorded_packed(p));
}

}
