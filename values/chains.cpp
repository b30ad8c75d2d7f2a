#include "values/chains.h"

namespace zub {

RecordTable<ChainRecord, 512> g_chain_records;

namespace {

// The operators an integer chain may hold: those whose integer result
// integer_operate gives.
bool chain_operator(Operator op)
{
    return op != Operator::Power && op != Operator::Divide && op < Operator::ShiftLeft;
}

// Fills in the operands and operators of [r] from the expression that runs
// from [start] to [end], which the evaluator has just read; its steps stay
// NOT_CHAIN when the expression is of another shape.
void find_chain(ChainRecord& r, uint8_t const* start, uint8_t const* end)
{
    uint8_t const* t = start;
    skip_spaces(t);
    uint32_t depth = 0;
    while (*t == '(') {
        ++t;
        skip_spaces(t);
        ++depth;
    }
    r.source[0] = remembered_integer(t, r.constant[0]);
    if (!r.source[0])
        return;
    // The level of the operator before; a bracket closed starts afresh.
    uint32_t before = ~0u;
    uint32_t steps = 0;
    for (;;) {
        skip_spaces(t);
        if (*t == ')' && depth > 0) {
            ++t;
            --depth;
            before = ~0u;
            continue;
        }
        if (t == end)
            break;
        Operator op;
        uint32_t level = read_operator(t, op);
        if (level == 0 || level > before || second_relation(before, level)
            || !chain_operator(op) || steps == CHAIN_STEPS)
            return;
        r.op[steps] = op;
        ++steps;
        r.source[steps] = remembered_integer(t, r.constant[steps]);
        if (!r.source[steps])
            return;
        before = level;
    }
    if (depth == 0)
        r.steps = uint8_t(steps);
}

// Whether the expression from [start] to [end] is a lone Number variable,
// remembered as a plain factor, whose storage can be read as one word; it
// goes to source[0] of [r].
bool lone_number(ChainRecord& r, uint8_t const* start, uint8_t const* end)
{
    uint8_t const* t = start;
    skip_spaces(t);
    TextSlot const& slot = text_slot(t);
    if (slot.key != t || slot.kind != lvalue_kind::NUMBER || slot.tag != 0 || !readable_as_word(slot.value))
        return false;
    t += slot.length;
    skip_spaces(t);
    uint8_t const* stop = end;
    skip_spaces(stop);
    if (t != stop)
        return false;
    r.source[0] = static_cast<uint8_t const*>(slot.value);
    return true;
}

}

Packed eval_unrecorded_packed(uint8_t const*& p)
{
    uint8_t const* start = p;
    Packed v = eval_expression_packed(p);
    // The evaluation may have run anything, an expression with this
    // record's key included.
    if (p - start > 255 || g_chain_records.find(start))
        return v;
    if (!g_chain_records.may_claim(start))
        return v;
    if (ChainRecord* r = g_chain_records.claim(start)) {
        r->end = uint8_t(p - start);
        r->steps = NOT_CHAIN;
        find_chain(*r, start, p);
        if (r->steps == NOT_CHAIN && !packed_is_string(v)) {
            if (lone_number(*r, start, p))
                r->steps = ONE_NUMBER;
            else if (make_formula(start, p, v))
                r->steps = FORMULA;
        }
    }
    return v;
}

Packed eval_other_shape(uint8_t const*& p, ChainRecord const& r)
{
    if (r.steps == ONE_NUMBER) {
        check_room();
        p += r.end;
        return number_as_word(r.source[0]);
    }
    if (r.steps == FORMULA)
        return eval_formula(p);
    return eval_expression_packed(p);
}

}
