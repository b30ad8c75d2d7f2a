#pragma once
// Variables: the static integers @% and A% to Z%, the 54 variable lists in
// the heap, the system-variable list, arrays, indirection, and the statements
// that assign them (LET and its compound forms, DIM, SWAP, the LEFT$( MID$(
// RIGHT$( overwrite forms, PAGE=, LOMEM=, HIMEM=).
//
// Variable entry, in the heap at the free pointer when created: a 4-byte
// link to the next entry of its list, the name without its first character
// (with its "$" or "%" suffix and, for an array, its "("), a 0 byte, then the
// value: 4 bytes for "%" and arrays (the array descriptor's address), 5 for a
// Number, 6 (a string descriptor) for "$".
//
// Array descriptor: the dimension count (1 byte), each dimension's size
// (bound + 1, 4 bytes each), then the elements in row-major order.

#include "core/memory.h"
#include "program/names.h"
#include "values/evaluator.h"
#include "values/text_cache.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace zub {

// Lvalue kinds, also seen by programs in the CALL parameter block.
namespace lvalue_kind {
constexpr uint8_t BYTE = 0;         // 1 byte at an address ("?")
constexpr uint8_t INTEGER = 4;      // 4 bytes ("%" variables, "!")
constexpr uint8_t NUMBER = 5;       // a 5-byte Number
constexpr uint8_t STRING_AT = 128;  // CR-ended characters at an address ("$")
constexpr uint8_t STRING = 129;     // a string descriptor
constexpr uint8_t WHOLE_ARRAY = 64; // added for a whole array "name()"
}

// A place a value can be stored: [kind] as above; [address] the storage (for
// a whole array, the 4-byte field holding its descriptor's address). An
// indirection lvalue's address has been checked to be accessible.
struct Lvalue {
    uint8_t kind;
    ProgramPointer<uint8_t> address;
};

// Returns the lvalue of [kind] at [address], written as two whole words
// (padding included) so that copies read back a word at a time do not stall
// on a byte store.
inline Lvalue make_lvalue(uint8_t kind, uint8_t* address)
{
    static_assert(sizeof(Lvalue) == 8);
    uint64_t bits = uint64_t(program_address(address)) << 32 | kind;
    Lvalue lv;
    std::memcpy(static_cast<void*>(&lv), &bits, sizeof lv);
    return lv;
}

inline bool is_whole_array(Lvalue lv)
{
    return (lv.kind & lvalue_kind::WHOLE_ARRAY) != 0;
}

inline bool is_string_kind(uint8_t kind)
{
    return (kind & 0x80) != 0;
}

// Empties the text slots; invalidate_lookup_cache does it with the rest.
void clear_text_slots();

// Remembered text positions. A name that was looked up, or a constant that
// was read, is remembered by the text address of its first character, so
// hot loops neither walk the variable lists nor read digits again. An entry
// never moves and lists only grow at their ends, so a remembered name stays
// right until the CLEAR operation empties the heap; a write into the
// program's text forgets everything (note_text_write). Only program and
// library text is remembered: strings tokenised for EVAL in the workspace
// are rewritten all the time.
//
// How a remembered position reads as a factor. A plain variable (no
// subscripts, no indirection after it) or a constant reads the five bytes
// at the slot's value address at once, as one branch-free step: the low
// word is the first four; the high word is the fifth masked by [mask] (0
// for an integer's, whose fifth byte is not its own) and with [tag] added
// (0x100 for a string, whose five bytes are its address and length as in a
// descriptor). Any other name has the tag NOT_FACTOR and takes the general
// path.
struct TextSlot {
    ProgramPointer<uint8_t const> key; // the text address; null for an empty slot
    ProgramPointer<uint8_t> value;     // a name's value field, or the slot's constant bytes
    uint8_t length;       // the text bytes taken: the name with its suffix and "(", or the constant
    uint8_t kind;         // the lvalue kind; 0 for a constant; WHOLE_ARRAY added for an array name
    uint8_t mask;
    uint16_t tag;
};
static_assert(sizeof(TextSlot) == 16);

constexpr uint16_t STRING_TAG = 0x100;
// The longest string's characters.
constexpr uint32_t MAX_STRING_BYTES = 255;
constexpr uint16_t NOT_FACTOR = 0x200;

constexpr uint32_t TEXT_SLOTS = 2048;
extern TextSlot g_text_slots[TEXT_SLOTS];

inline TextSlot& text_slot(uint8_t const* p)
{
    return g_text_slots[uintptr_t(p) & (TEXT_SLOTS - 1)];
}

// Reads the remembered constant or plain variable at [p] (after any spaces)
// as a factor: its value in [low] and [high], with [p] moved past it, after the room
// check every factor makes unless [room] is false (the caller knows it
// passes); the native stack check is not needed, as such a factor cannot
// recurse. False, [p] unmoved, when the text at [p] is not remembered so.
[[gnu::always_inline]] inline bool read_remembered_parts(uint8_t const*& p, uint32_t& low, uint32_t& high, bool room = true)
{
    uint8_t const* t = p;
    while (*t == ' ')
        ++t;
    TextSlot const& slot = text_slot(t);
    if (slot.key != t) [[unlikely]]
        return false;
    uint8_t const* value = slot.value;
    uint32_t h = (value[4] & slot.mask) | slot.tag;
    uint32_t l;
    std::memcpy(&l, value, 4);
    if (h >= STRING_TAG) [[unlikely]] {
        // A string variable's descriptor lies in the heap, where a program
        // can write: characters that may lie outside the committed memory
        // are left to the general path, which checks and reports. Only the
        // address is tested: a string variable's characters lie in the
        // heap, more than 1024 bytes below the committed top; a constant
        // that close to the top (in a library) merely takes the general
        // path, as an empty string, whose address may be 0, does.
        if (h >= NOT_FACTOR || l - g_memory.base > g_memory.committed_top.load(std::memory_order_relaxed) - g_memory.base - MAX_STRING_BYTES)
            return false;
    }
    if (room)
        check_room();
    low = l;
    high = h;
    p = t + slot.length;
    return true;
}

// Whether the eight bytes at a remembered variable's [value] can be read as
// one word: they lie in the variable block or the committed memory. A
// variable's own bytes always do; the records that read a value as a word
// check the rest once, when they are made.
inline bool readable_as_word(uint8_t const* value)
{
    uintptr_t offset = uintptr_t(value) - uintptr_t(g_variable_block);
    return offset + 8 <= VARIABLE_PAGE_SIZE || committed_range().holds(program_address(value), 8);
}

// The value of a Number variable at [value], read as one word, which
// readable_as_word allows.
inline Packed number_as_word(uint8_t const* value)
{
    return load64(value) & 0xFFFFFFFFFFu;
}

// read_remembered_parts with the value in one word pair.
[[gnu::always_inline]] inline bool read_remembered(uint8_t const*& p, Packed& v, bool room = true)
{
    uint32_t low, high;
    if (!read_remembered_parts(p, low, high, room))
        return false;
    v = uint64_t(high) << 32 | low;
    return true;
}

// True when the text at [p] is a remembered array name, which read_variable
// serves without a lookup.
[[gnu::always_inline]] inline bool remembered_array(uint8_t const* p)
{
    TextSlot const& slot = text_slot(p);
    return slot.key == p && (slot.kind & lvalue_kind::WHOLE_ARRAY) != 0;
}

// The size of the first dimension of the array at [descriptor].
inline uint32_t descriptor_size(uint8_t const* descriptor)
{
    uint32_t size;
    std::memcpy(&size, descriptor + 1, 4);
    return size;
}

// The element at [row] and [column] of a two-dimensional array, or at
// [column] of a one-dimensional one ([dimensions]), whose descriptor is at
// [address] and whose elements are [size] bytes, as the quick paths find
// it. The descriptor lies in the heap, where a program can write: null
// when its header or the element is not all in the committed memory, when
// it has another number of dimensions or when a subscript is out of range,
// all of which the general path checks and reports.
[[gnu::always_inline]] inline uint8_t* quick_element(CommittedRange const& committed, uint32_t address, uint32_t size,
                                                     uint32_t dimensions, uint32_t row, uint32_t column)
{
    if (!committed.holds(address, 9)) [[unlikely]]
        return nullptr;
    uint8_t* descriptor = host_pointer(address);
    if (descriptor[0] != dimensions) [[unlikely]]
        return nullptr;
    uint64_t index = column;
    uint32_t header = 5;
    if (dimensions == 2) {
        uint32_t columns = load32(descriptor + 5);
        if (row >= load32(descriptor + 1) || column >= columns) [[unlikely]]
            return nullptr;
        index += uint64_t(row) * columns;
        header = 9;
    } else if (column >= load32(descriptor + 1)) [[unlikely]] {
        return nullptr;
    }
    if (!committed.holds(address, header + (index + 1) * size)) [[unlikely]]
        return nullptr;
    return descriptor + header + uint32_t(index) * size;
}

// The element of a remembered one-dimensional numeric array at [p] (no
// spaces before it) whose subscript is a remembered integer in range, with
// [p] moved past it and [kind] set; nothing else happens, so the text may be
// read again in full. Null, [p] unmoved, for any other text.
[[gnu::always_inline]] inline uint8_t* remembered_element(uint8_t const*& p, uint8_t& kind)
{
    TextSlot const& slot = text_slot(p);
    uint32_t slot_kind = slot.kind;
    if (slot.key != p
        || (slot_kind != (lvalue_kind::INTEGER | lvalue_kind::WHOLE_ARRAY)
            && slot_kind != (lvalue_kind::NUMBER | lvalue_kind::WHOLE_ARRAY)))
        return nullptr;
    uint8_t const* q = p + slot.length;
    uint32_t low, high;
    if (!read_remembered_parts(q, low, high) || (high | (uint32_t(*q) ^ ')')) != 0)
        return nullptr;
    if (q[1] == '?' || q[1] == '!')
        return nullptr;
    // The descriptor lies in the heap, where a program can write: its
    // header and the element must lie in the committed memory, which one
    // test covers. 0 (not dimensioned), the variable block and anything
    // else are left to the general path, which checks and reports. The
    // element sizes are the kinds: 4 and 5.
    uint32_t address;
    std::memcpy(&address, slot.value, 4);
    uint32_t size = slot_kind & ~lvalue_kind::WHOLE_ARRAY;
    if (!committed_range().holds(address, 5 + uint64_t(low + 1) * size))
        return nullptr;
    uint8_t* descriptor = host_pointer(address);
    if (descriptor[0] != 1 || low >= descriptor_size(descriptor))
        return nullptr;
    p = q + 1;
    kind = uint8_t(size);
    return descriptor + 5 + low * size;
}

// remembered_element read as a factor.
bool read_remembered_element(uint8_t const*& p, Packed& v);

// Remembers [value] as the constant whose text runs from [start] to [end].
void remember_constant(uint8_t const* start, uint8_t const* end, Packed value);

// Remembers the static integer named at [p] as a plain factor.
void remember_static(uint8_t const* p);

// The storage of the remembered plain integer variable at [p] (after any
// spaces), or with [constant] given, of a remembered integer constant,
// copied there; [p] moves past it. Null for any other text.
uint8_t const* remembered_integer(uint8_t const*& p, uint8_t* constant);

// What an indirection lvalue's bytes must allow.
enum class Access : uint8_t { Read, Write };

// Looks up the variable or indirection at [p]. Found: returns its lvalue with
// [p] after the name, any subscripts (evaluated here) and a following binary
// indirection; an indirection address is checked for [access]. Not found, or
// not a name: empty, with [p] unmoved.
std::optional<Lvalue> lookup_variable(uint8_t const*& p, Access access = Access::Write);


// Looks up the variable at [p] as an assignment target, creating it when it
// does not exist. A text that cannot be a variable raises "Syntax error", as
// does a new "@" name; subscripting a newly created array raises "Bad use of
// array".
Lvalue get_lvalue_or_create_slow(uint8_t const*& p);

inline Lvalue get_lvalue_or_create(uint8_t const*& p)
{
    TextSlot const& slot = text_slot(p);
    if (slot.key == p && slot.kind != 0 && slot.tag < NOT_FACTOR) [[likely]] {
        p += slot.length;
        return make_lvalue(slot.kind, slot.value);
    }
    return get_lvalue_or_create_slow(p);
}

// Finds the array named at [p] (a name ending in "(") without evaluating
// subscripts, creating it when it does not exist; [p] moves past the "(".
// Returns its 4-byte descriptor field and sets [kind] to the element kind.
uint8_t* find_or_create_array(uint8_t const*& p, uint8_t& kind);

// True when [p] holds a whole-array reference: a name, "(", spaces, ")".
bool is_whole_array_reference(uint8_t const* p);

// read_variable's answers for a text that holds no variable, in the high
// word of the packed result: a name that does not exist, or not a name.
constexpr uint32_t PACKED_MISSING = 0x200;
constexpr uint32_t PACKED_NOT_NAME = 0x201;

// Reads the variable or indirection at [p] as a factor: its value in the
// packed form, with [p] moved past it; a whole array raises "Bad use of
// array". For a name that does not exist or a text that is no name, the
// high word is PACKED_MISSING or PACKED_NOT_NAME and [p] is unmoved.
Packed read_variable(uint8_t const*& p);

// Reads the value at [lv]: a Number, or a string (a variable's own storage,
// or for STRING_AT a copy in the accumulator). A whole array raises "Bad use
// of array".
Value load_value(Lvalue lv);

// Stores [v] at [lv] by its kind; a Number into a string or the reverse
// raises "Type mismatch".
void store_value(Lvalue lv, Value const& v);

// Stores the packed value [v] at [lv], as store_value does.
void store_packed_slow(Lvalue lv, Packed v);

inline void store_packed(Lvalue lv, Packed v)
{
    if (lv.kind == lvalue_kind::INTEGER && packed_is_integer(v)) [[likely]] {
        note_text_write(lv.address);
        std::memcpy(lv.address, &v, 4);
        return;
    }
    if (lv.kind == lvalue_kind::NUMBER && !packed_is_string(v)) {
        std::memcpy(lv.address, &v, 4);
        lv.address[4] = uint8_t(v >> 32);
        return;
    }
    store_packed_slow(lv, v);
}

// Stores [n] at a numeric [lv]: 5 bytes as they are, to_integer for kind 4,
// its low byte for kind 0.
void store_number(Lvalue lv, Number n);

// Stores [s] at a string [lv].
void store_string(Lvalue lv, StringRef s);

// Returns the descriptor of the whole array [lv]; "Bad use of array" when it
// has not been dimensioned.
uint8_t* array_descriptor(Lvalue lv);

// Returns the number of elements of the array described at [descriptor].
uint32_t array_element_count(uint8_t const* descriptor);

// Returns the first element of the array described at [descriptor].
inline uint8_t* array_elements(uint8_t* descriptor)
{
    return descriptor + 1 + 4 * descriptor[0];
}

// Returns the element size of the arrays of lvalue kind [kind] (without the
// whole-array bit): 4, 5 or 6.
inline uint32_t element_size(uint8_t kind)
{
    kind &= uint8_t(~lvalue_kind::WHOLE_ARRAY);
    return kind == lvalue_kind::INTEGER ? 4 : kind == lvalue_kind::NUMBER ? 5 : 6;
}

// The CLEAR operation: LOMEM and the free pointer become TOP, the 54 list
// heads and the FN and PROC heads become 0. The static variables stay.
void clear_variables();



// Builds the preset system-variable list at variable block offset 824: the
// links, the names and the values of @hfile%( and @vdu%. The other values
// are left as they are, so the host may set them before or after.
void initialise_system_variables();

// Indirection addresses: 0..1023 are the variable block, 1024..65535 raise
// "Address out of range", 65536 and up are machine addresses, accessible
// only within the program-visible ranges (memory_accessible). Returns the
// machine pointer for an access of [size] bytes at [address], raising
// "Address out of range" when the bytes cannot be read (or, with [write],
// written).
uint8_t* indirection_address(uint32_t address, uint32_t size, bool write);

// Statements. Each takes [p] after its keyword (at the variable for an
// implied LET) and leaves it at the end of the statement.
void exec_let(uint8_t const*& p);
void exec_dim(uint8_t const*& p);
void exec_swap(uint8_t const*& p);
// [keyword] is the token LEFT$(, MID$( or RIGHT$(.
void exec_string_overwrite(uint8_t keyword, uint8_t const*& p);
void exec_page_assign(uint8_t const*& p);
void exec_lomem_assign(uint8_t const*& p);
void exec_himem_assign(uint8_t const*& p);

}
