#include "values/arguments.h"

namespace zub {

RecordTable<ArgumentRecord, 256> g_argument_records;

namespace {

// The storage of the operand [k] of the chain record [c] for [r]: a
// constant's bytes are copied into [r]'s own, as [c] may give its place to
// another expression.
uint8_t const* operand_storage(ArgumentRecord& r, uint32_t& constants, ChainRecord const& c, uint32_t k)
{
    uint8_t const* storage = c.source[k];
    if (storage != c.constant[k])
        return storage;
    std::memcpy(r.constant[constants], storage, 4);
    return r.constant[constants++];
}

}

uint32_t read_recorded_integers(uint8_t const*& p, int32_t* out)
{
    ArgumentRecord const* record = g_argument_records.find(p);
    if (!record || record->shape == ArgumentShape::None)
        return 0;
    ArgumentRecord const& r = *record;
    check_room();
    for (uint32_t i = 0; i < r.count; ++i) {
        out[i] = r.integer(i);
        if (!(r.operators >> i & 1))
            continue;
        int32_t operand;
        std::memcpy(&operand, r.second[i], 4);
        if (!integer_operate(r.op[i], out[i], operand, out[i]))
            return 0;
    }
    p += r.end;
    return r.count;
}

void record_integers(uint8_t const* start, uint8_t const* end, uint32_t count)
{
    if (count == 0 || count > MAX_ARGUMENTS || end - start > 255 || g_argument_records.find(start))
        return;
    // The chain records of the arguments, each where the one before ended
    // and a comma followed.
    ChainRecord const* chains[MAX_ARGUMENTS];
    uint8_t const* t = start;
    for (uint32_t i = 0; i < count; ++i) {
        if (i) {
            if (*t != ',')
                return;
            ++t;
        }
        chains[i] = g_chain_records.find(t);
        // An argument read without a record this time (its place was
        // taken) may have one next time.
        if (!chains[i])
            return;
        t += chains[i]->end;
        skip_spaces(t);
    }
    if (t != end || !g_argument_records.may_claim(start))
        return;
    ArgumentRecord* made = g_argument_records.claim(start);
    if (!made)
        return;
    ArgumentRecord& r = *made;
    r.end = uint8_t(end - start);
    uint32_t constants = 0;
    // The arguments beyond the list read a zero constant.
    for (uint32_t i = 0; i < MAX_ARGUMENTS; ++i)
        r.first[i] = r.second[i] = r.constant[2 * MAX_ARGUMENTS - 1];
    for (uint32_t i = 0; i < count; ++i) {
        ChainRecord const& c = *chains[i];
        if (c.steps > 1)
            return;
        r.first[i] = operand_storage(r, constants, c, 0);
        if (c.steps == 1) {
            r.op[i] = c.op[0];
            r.second[i] = operand_storage(r, constants, c, 1);
            r.operators |= uint8_t(1u << i);
        }
    }
    r.count = uint8_t(count);
    r.shape = r.operators ? ArgumentShape::Operators : ArgumentShape::Plain;
}

}
