#pragma once
// Records of program text. Hot statements remember facts about the text
// they run (where a name's storage is, the shape of an expression, where an
// IF goes on) by the text address the fact is about, so that a loop reads
// its text once. Only program and library text is remembered
// (is_remembered_text; nothing with ZUBRUN_NO_CACHE=1), and every record is
// good only while the text generation it was made under lasts.
//
// The generation advances with invalidate_lookup_cache: at the CLEAR
// operation (RUN, CHAIN, LOMEM=, a program load), which empties the heap
// the remembered variables live in, at INSTALL, at a HIMEM= that forgets
// libraries, and at any write through an lvalue into program or library
// text (note_text_write). A store may skip note_text_write only when its
// storage cannot lie in program text: a variable's value (the heap starts
// at LOMEM, at or above TOP, and the static variables live in the variable
// block), as in the remembered integer and Number assignments of the
// statement loop and store_packed's Number case. Any store through an
// address a program chose (indirection, LOCAL of one, SWAP, strings at an
// address) must note it.

#include "core/memory.h"

#include <cstdint>

namespace zub {

// Counts the calls of invalidate_lookup_cache (from 1).
extern uint32_t g_text_generation;

// Forgets every record of program text: advances the generation and clears
// the text slots (which are checked by key alone).
void invalidate_lookup_cache();

// True when [address] lies in program or library text as a write may
// change it: the program lies between base and TOP (PAGE may be anywhere
// from base on), installed libraries at HIMEM and above.
inline bool in_program_text(uint8_t const* address)
{
    uint32_t a = program_address(address);
    uint32_t base = g_memory.base;
    return a - base < vb_word(vb::TOP) - base || (a >= vb_word(vb::HIMEM) && a - base < RESERVED_SIZE);
}

// Called before bytes at [address] are written through an lvalue: a write
// into program or library text forgets every record.
inline void note_text_write(uint8_t const* address)
{
    if (in_program_text(address)) [[unlikely]]
        invalidate_lookup_cache();
}

// A fixed table of [SIZE] records of the type [Record] (which has the
// members key, a text address, and generation), each found by its key's
// low bits above [SHIFT]. A record is good for a key when it was claimed
// for that key under the current generation; claiming one overwrites
// whatever record shared its place.
template <typename Record, uint32_t SIZE, uint32_t SHIFT = 0>
class RecordTable {
    static_assert((SIZE & (SIZE - 1)) == 0, "the size is a power of two");

public:
    // The place of [key]'s record, good or not.
    [[gnu::always_inline]] Record& place(uint8_t const* key)
    {
        return m_records[(uintptr_t(key) >> SHIFT) & (SIZE - 1)];
    }

    // Whether [r] is the good record of [key].
    [[gnu::always_inline]] static bool good(Record const& r, uint8_t const* key)
    {
        return r.key == key && r.generation == g_text_generation;
    }

    // The good record of [key], or null.
    [[gnu::always_inline]] Record* find(uint8_t const* key)
    {
        Record& r = place(key);
        return good(r, key) ? &r : nullptr;
    }

    // Whether a record for [key] may take its place now. A good record of
    // another key keeps it until as many tries as MISS_LIMIT have asked
    // for it, then gives way: two expressions that share a place and both
    // run often each make their record once in so many runs, not at every
    // run, as making one costs many evaluations.
    bool may_claim(uint8_t const* key)
    {
        Record& r = place(key);
        uint8_t& misses = m_misses[(uintptr_t(key) >> SHIFT) & (SIZE - 1)];
        if (r.key != nullptr && good(r, r.key) && ++misses < MISS_LIMIT)
            return false;
        misses = 0;
        return true;
    }

    // A fresh record for [key], in its place, or null when the text at
    // [key] is not remembered.
    Record* claim(uint8_t const* key)
    {
        if (!is_remembered_text(key))
            return nullptr;
        Record& r = place(key);
        r = Record {};
        r.key = key;
        r.generation = g_text_generation;
        return &r;
    }

private:
    static constexpr uint8_t MISS_LIMIT = 64;

    Record m_records[SIZE];
    uint8_t m_misses[SIZE] = {};
};

}
