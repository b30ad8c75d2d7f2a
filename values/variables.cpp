#include "values/variables.h"

#include "core/errors.h"
#include "core/memory.h"
#include "values/strings.h"

#include <cstring>
#include <iterator>

namespace zub {

TextSlot g_text_slots[TEXT_SLOTS];

namespace {

// The link field that heads the list chosen by the first character [c] of a
// name, or null when [c] cannot begin a name. "@" names use the fixed
// system-variable list, whose first entry is at offset 824.
uint8_t* list_head(uint8_t c)
{
    uint32_t index;
    if (c >= 'A' && c <= 'Z')
        index = c - 'A';
    else if (c >= 'a' && c <= 'z')
        index = 28 + (c - 'a');
    else if (c == '_')
        index = 26;
    else if (c == '`')
        index = 27;
    else
        return nullptr;
    return g_variable_block + vb::LIST_HEADS + 4 * index;
}


// The bytes a constant reads from, one set per slot.
uint8_t s_constant_bytes[TEXT_SLOTS][8];

// Sets how [slot] reads as a factor of [kind]: plain or not.
inline void set_factor_form(TextSlot& slot, uint8_t kind, bool plain)
{
    slot.mask = kind == lvalue_kind::INTEGER ? 0 : 0xFF;
    slot.tag = !plain ? NOT_FACTOR : kind == lvalue_kind::STRING ? STRING_TAG : 0;
}

// Whether the name at [p] of [length] bytes, of [kind], reads as a plain
// factor: not an array, and no indirection after a numeric name.
bool plain_name(uint8_t const* p, uint8_t length, uint8_t kind, bool array)
{
    if (array)
        return false;
    if (kind == lvalue_kind::STRING)
        return true;
    uint8_t following = p[length];
    return following != '?' && following != '!';
}

// Remembers the name at [p] as the variable whose value field is [value].
void remember_name(uint8_t const* p, uint8_t* value, uint8_t length, uint8_t kind, bool array)
{
    if (!is_remembered_text(p))
        return;
    TextSlot& slot = text_slot(p);
    slot.key = p;
    slot.value = value;
    slot.length = length;
    slot.kind = uint8_t(array ? kind | lvalue_kind::WHOLE_ARRAY : kind);
    set_factor_form(slot, kind, plain_name(p, length, kind, array));
}

// True when [slot] holds the name at [p] (not a constant).
inline bool remembered_name(TextSlot const& slot, uint8_t const* p)
{
    return slot.key == p && slot.kind != 0;
}

inline uint8_t slot_kind(TextSlot const& slot)
{
    return uint8_t(slot.kind & ~lvalue_kind::WHOLE_ARRAY);
}

inline bool slot_array(TextSlot const& slot)
{
    return (slot.kind & lvalue_kind::WHOLE_ARRAY) != 0;
}

// The result of walking a list: the entry's value field, or the link field
// a new entry would be linked into.
struct Walk {
    uint8_t* value;
    uint8_t* link;
    uint8_t length;
    uint8_t kind;
    bool array;
};

// The most bytes an entry may take after its link: the longest name a line
// can hold, its 0 byte and the largest value (a string descriptor).
constexpr uint32_t ENTRY_REACH = 256 + 1 + 6;

// Walks the list [head] for the name at [p] (its first character already
// chose the list). The lists live in memory a program can write, so every
// link is checked before it is followed: it must address readable memory
// in the heap (or the variable block) and lie above the entry holding it,
// as every link the engine makes does (entries are appended at the free
// pointer, which only grows until the CLEAR operation empties the lists),
// so a damaged list cannot loop.
Walk walk_list(uint8_t* head, uint8_t const* p)
{
    uint8_t const* t = p + 1;
    uint8_t* link = head;
    uint8_t const* previous = nullptr;
    for (;;) {
        uint32_t next = load32(link);
        if (next == 0)
            return Walk { nullptr, link, 0, 0, false };
        uint8_t* entry = followed_pointer(next, 5);
        if (entry <= previous || !list_entry_place(entry)) [[unlikely]]
            raise_address_out_of_range();
        previous = entry;
        uint8_t const* tail = entry + 4;
        // The name and value bytes that may be read.
        uint32_t room = readable_extent(tail, ENTRY_REACH);
        uint32_t i = 0;
        while (i < room && tail[i] != 0 && tail[i] == t[i])
            ++i;
        if (i < room && tail[i] == 0) {
            // The stored name ended where the text goes on: the text's name
            // must end here too, unless the stored name ended with "(".
            uint8_t last = i ? tail[i - 1] : p[0];
            uint8_t following = t[i];
            bool refused = last != '('
                && (following == '(' || (is_name_char(last) && (is_name_char(following) || following == '$' || following == '%')));
            if (!refused) {
                bool array = last == '(';
                uint8_t type = array ? (i >= 2 ? tail[i - 2] : p[0]) : last;
                uint8_t kind = type == '$' ? lvalue_kind::STRING : type == '%' ? lvalue_kind::INTEGER : lvalue_kind::NUMBER;
                uint32_t value_size = array || kind == lvalue_kind::INTEGER ? 4 : kind == lvalue_kind::NUMBER ? 5 : 6;
                if (room - (i + 1) < value_size) [[unlikely]]
                    raise_address_out_of_range();
                return Walk { entry + 4 + i + 1, link, uint8_t(i + 1), kind, array };
            }
        }
        link = entry;
    }
}

// The system list starts at a fixed place instead of a head: walking from a
// pseudo-link that holds its address keeps one walk for both.
uint8_t* system_list_head()
{
    static uint8_t s_head[4];
    store32(s_head, vb::SYSTEM_VARIABLES);
    return s_head;
}

// The general case of element_address below.
[[gnu::noinline]] uint8_t* subscripted_element(uint8_t* value, uint8_t kind, uint8_t const*& p)
{
    uint8_t const* q = p;
    skip_spaces(q);
    if (*q == ')') {
        p = q + 1;
        return nullptr;
    }
    uint32_t address = load32(value);
    if (address == 0) [[unlikely]]
        raise(Error::BadUseOfArray);
    // The descriptor and its sizes lie in the heap, where a program can
    // write: the element is checked before it is used.
    uint8_t* descriptor = followed_pointer(address, 1);
    uint32_t dimensions = descriptor[0];
    if (dimensions == 0) [[unlikely]]
        raise(Error::BadUseOfArray);
    followed_pointer(address, 1 + 4 * dimensions);
    uint8_t const* sizes = descriptor + 1;
    uint32_t index = 0;
    for (uint32_t d = 0;; ++d) {
        uint32_t size = load32(sizes + 4 * d);
        // A subscript is most often a remembered integer alone.
        uint32_t subscript;
        uint8_t const* q = p;
        uint32_t low, high;
        if (read_remembered_parts(q, low, high) && high == 0 && (*q == ')' || *q == ',')) [[likely]] {
            subscript = low;
            p = q;
        } else {
            subscript = uint32_t(eval_integer(p));
        }
        if (subscript >= size) [[unlikely]]
            raise(Error::BadSubscript);
        index = index * size + subscript;
        if (d + 1 == dimensions)
            break;
        if (*p != ',') [[unlikely]]
            raise(Error::MissingComma);
        ++p;
    }
    if (*p != ')') [[unlikely]]
        raise(Error::MissingBracket);
    ++p;
    uint64_t offset = 1 + 4 * dimensions + uint64_t(index) * element_size(kind);
    if (offset >= RESERVED_SIZE) [[unlikely]]
        raise_address_out_of_range();
    return followed_pointer(address + uint32_t(offset), element_size(kind));
}

// Applies subscripts after an array name; [p] is after the "(" and [value]
// is the name's 4-byte descriptor field. Returns the element, or null for
// the empty brackets of a whole array. An array of one or two dimensions
// subscripted by remembered integers is served at once.
inline uint8_t* element_address(uint8_t* value, uint8_t kind, uint8_t const*& p)
{
    uint32_t address = load32(value);
    uint8_t const* q = p;
    uint32_t low, high;
    if (read_remembered_parts(q, low, high) && high == 0) [[likely]] {
        CommittedRange const committed = committed_range();
        uint32_t size = element_size(kind);
        if (*q == ')') [[likely]] {
            if (uint8_t* element = quick_element(committed, address, size, 1, 0, low)) [[likely]] {
                p = q + 1;
                return element;
            }
        } else if (uint32_t row = low; *q == ',' && read_remembered_parts(++q, low, high, false) && high == 0 && *q == ')') {
            if (uint8_t* element = quick_element(committed, address, size, 2, row, low)) [[likely]] {
                p = q + 1;
                return element;
            }
        }
    }
    return subscripted_element(value, kind, p);
}

// element_address as an lvalue: the whole array for empty brackets.
Lvalue subscript_array(uint8_t* value, uint8_t kind, uint8_t const*& p)
{
    uint8_t* element = element_address(value, kind, p);
    if (!element)
        return make_lvalue(uint8_t(kind | lvalue_kind::WHOLE_ARRAY), value);
    return make_lvalue(kind, element);
}

// A numeric variable followed by "?" or "!": its value plus the factor after
// the operator is the address.
Lvalue binary_indirection(Lvalue lv, uint8_t const*& p, Access access)
{
    int32_t base = lv.kind == lvalue_kind::INTEGER ? int32_t(load32(lv.address)) : to_integer(load_number(lv.address));
    uint8_t op = *p++;
    int32_t offset = eval_factor_integer(p);
    uint32_t address = uint32_t(base) + uint32_t(offset);
    if (op == '?')
        return make_lvalue(lvalue_kind::BYTE, indirection_address(address, 1, access == Access::Write));
    return make_lvalue(lvalue_kind::INTEGER, indirection_address(address, 4, access == Access::Write));
}

// Finishes a found name: subscripts for an array, then binary indirection for
// a numeric result.
inline Lvalue finish_found(uint8_t* value, uint8_t kind, bool array, uint8_t const*& p, Access access)
{
    Lvalue lv = make_lvalue(kind, value);
    if (array) {
        lv = subscript_array(value, kind, p);
        if (is_whole_array(lv))
            return lv;
    }
    if ((*p == '?' || *p == '!') && kind != lvalue_kind::STRING) [[unlikely]]
        return binary_indirection(lv, p, access);
    return lv;
}

// Unary indirection at [p] ("$", "!" or "?").
Lvalue unary_indirection(uint8_t const*& p, Access access)
{
    uint8_t op = *p++;
    uint32_t address = uint32_t(eval_factor_integer(p));
    bool write = access == Access::Write;
    if (op == '?')
        return make_lvalue(lvalue_kind::BYTE, indirection_address(address, 1, write));
    if (op == '!')
        return make_lvalue(lvalue_kind::INTEGER, indirection_address(address, 4, write));
    // The string's extent is checked when it is read or written.
    return make_lvalue(lvalue_kind::STRING_AT, indirection_address(address, 1, write));
}

enum class LookupResult : uint8_t { Found, Missing, NotName };

// The lookup shared by every caller: on Found [out] is set and [p] moved; on
// Missing [walk] tells where a new entry is linked and [p] is unmoved.
LookupResult lookup(uint8_t const*& p, Access access, Lvalue& out, Walk& walk)
{
    uint8_t c = *p;
    if (c == '$' || c == '!' || c == '?') {
        out = unary_indirection(p, access);
        return LookupResult::Found;
    }
    if (c >= '@' && c <= 'Z' && p[1] == '%' && p[2] != '(') {
        p += 2;
        Lvalue lv = make_lvalue(lvalue_kind::INTEGER, g_variable_block + 4 * (c - '@'));
        out = (*p == '?' || *p == '!') ? binary_indirection(lv, p, access) : lv;
        return LookupResult::Found;
    }
    TextSlot const& slot = text_slot(p);
    if (remembered_name(slot, p)) [[likely]] {
        p += slot.length;
        out = finish_found(slot.value, slot_kind(slot), slot_array(slot), p, access);
        return LookupResult::Found;
    }
    uint8_t* head = c == '@' ? system_list_head() : list_head(c);
    if (!head)
        return LookupResult::NotName;
    walk = walk_list(head, p);
    if (!walk.value)
        return LookupResult::Missing;
    remember_name(p, walk.value, walk.length, walk.kind, walk.array);
    p += walk.length;
    out = finish_found(walk.value, walk.kind, walk.array, p, access);
    return LookupResult::Found;
}

// Creates the entry for the missing name at [p], linking it at [link]; [p]
// moves past the name. Returns the new entry's value field.
uint8_t* create_entry(uint8_t const*& p, uint8_t* link, uint8_t& kind, bool& array)
{
    uint8_t const* start = p;
    uint8_t const* q = p + 1;
    while (is_name_char(*q))
        ++q;
    kind = lvalue_kind::NUMBER;
    uint32_t value_size = 5;
    if (*q == '$') {
        kind = lvalue_kind::STRING;
        value_size = 6;
        ++q;
    } else if (*q == '%') {
        kind = lvalue_kind::INTEGER;
        value_size = 4;
        ++q;
    }
    array = *q == '(';
    if (array) {
        value_size = 4;
        ++q;
    }
    uint32_t tail = uint32_t(q - (start + 1));
    uint32_t size = 4 + tail + 1 + value_size;
    uint32_t free = checked_free_pointer();
    uint32_t end = free + size;
    if (!has_room(end, g_stack_pointer) || end < free) [[unlikely]]
        raise(Error::NoRoom);
    uint8_t* entry = address_of(free);
    store32(entry, 0);
    std::memcpy(entry + 4, start + 1, tail);
    entry[4 + tail] = 0;
    std::memset(entry + 5 + tail, 0, value_size);
    store32(link, free);
    set_vb_word(vb::FREE, end);
    remember_name(start, entry + 5 + tail, uint8_t(tail + 1), kind, array);
    p = q;
    return entry + 5 + tail;
}

}

namespace {

// An indirection outside the committed interpreter memory.
[[gnu::noinline]] uint8_t* checked_indirection(uint8_t* p, uint32_t size, bool write)
{
    if (!memory_accessible(p, size, write)) [[unlikely]]
        raise(Error::AddressOutOfRange);
    if (write)
        note_program_write(p, size);
    return p;
}

}

uint8_t* indirection_address(uint32_t address, uint32_t size, bool write)
{
    if (address < vb::SIZE) {
        if (size > vb::SIZE - address) [[unlikely]]
            raise(Error::AddressOutOfRange);
        return g_variable_block + address;
    }
    if (address < 65536) [[unlikely]]
        raise(Error::AddressOutOfRange);
    uint8_t* p = host_pointer(address);
    uint32_t base = g_memory.base;
    uint32_t top = g_memory.committed_top.load(std::memory_order_relaxed);
    if (address - base < top - base && size <= top - address) [[likely]] {
        // A write is noted for the emulated processor's translations.
        if (write && !write_already_noted(p, size)) [[unlikely]]
            return note_program_write_slow(p, size);
        return p;
    }
    return checked_indirection(p, size, write);
}

std::optional<Lvalue> lookup_variable(uint8_t const*& p, Access access)
{
    Lvalue lv;
    Walk walk;
    if (lookup(p, access, lv, walk) == LookupResult::Found)
        return lv;
    return std::nullopt;
}

Lvalue get_lvalue_or_create_slow(uint8_t const*& p)
{
    // A remembered array element needs no lookup.
    TextSlot const& slot = text_slot(p);
    if (remembered_name(slot, p)) [[likely]] {
        if (slot_array(slot)) {
            p += slot.length;
            uint8_t kind = slot_kind(slot);
            uint8_t* element = element_address(slot.value, kind, p);
            if (!element) [[unlikely]]
                return make_lvalue(uint8_t(kind | lvalue_kind::WHOLE_ARRAY), slot.value);
            if ((*p == '?' || *p == '!') && kind != lvalue_kind::STRING) [[unlikely]]
                return binary_indirection(make_lvalue(kind, element), p, Access::Write);
            return make_lvalue(kind, element);
        }
    }
    Lvalue lv;
    Walk walk;
    switch (lookup(p, Access::Write, lv, walk)) {
    case LookupResult::Found:
        return lv;
    case LookupResult::NotName:
        raise(Error::SyntaxError);
    case LookupResult::Missing:
        break;
    }
    // No new "@" name can be made: the system list is fixed.
    if (*p == '@')
        raise(Error::SyntaxError);
    uint8_t kind;
    bool array;
    uint8_t* value = create_entry(p, walk.link, kind, array);
    if (array) {
        uint8_t const* q = p;
        skip_spaces(q);
        if (*q != ')')
            raise(Error::BadUseOfArray);
        p = q + 1;
        return make_lvalue(uint8_t(kind | lvalue_kind::WHOLE_ARRAY), value);
    }
    lv = make_lvalue(kind, value);
    if ((*p == '?' || *p == '!') && kind != lvalue_kind::STRING)
        return binary_indirection(lv, p, Access::Write);
    return lv;
}

uint8_t* find_or_create_array(uint8_t const*& p, uint8_t& kind)
{
    uint8_t* head = list_head(*p);
    if (!head)
        raise(Error::SyntaxError);
    Walk walk = walk_list(head, p);
    if (walk.value && walk.array) {
        p += walk.length;
        kind = walk.kind;
        return walk.value;
    }
    bool array;
    uint8_t* value = create_entry(p, walk.link, kind, array);
    return value;
}

bool is_whole_array_reference(uint8_t const* p)
{
    if (!begins_name(*p))
        return false;
    ++p;
    while (is_name_char(*p))
        ++p;
    if (*p == '$' || *p == '%')
        ++p;
    if (*p != '(')
        return false;
    ++p;
    skip_spaces(p);
    return *p == ')';
}

namespace {

inline Packed load_packed(Lvalue lv)
{
    switch (lv.kind) {
    case lvalue_kind::INTEGER:
        return pack_integer(int32_t(load32(lv.address)));
    case lvalue_kind::NUMBER:
        return pack_number(load_number(lv.address));
    case lvalue_kind::STRING:
        return pack_string(descriptor_string(lv.address));
    case lvalue_kind::BYTE:
        return pack_integer(*lv.address);
    case lvalue_kind::STRING_AT:
        return pack_string(read_string_at(lv.address));
    default:
        raise(Error::BadUseOfArray);
    }
}

}

bool read_remembered_element(uint8_t const*& p, Packed& v)
{
    uint8_t kind;
    uint8_t const* element = remembered_element(p, kind);
    if (!element)
        return false;
    v = kind == lvalue_kind::INTEGER ? pack_integer(int32_t(load32(element))) : pack_number(load_number(element));
    return true;
}

Packed read_variable(uint8_t const*& p)
{
    // A remembered name: a plain variable is read by the evaluator itself,
    // so here it is mostly an array element.
    TextSlot const& slot = text_slot(p);
    if (remembered_name(slot, p)) [[likely]] {
        uint8_t const* q = p + slot.length;
        if (slot_array(slot)) {
            p = q;
            uint8_t kind = slot_kind(slot);
            uint8_t* element = element_address(slot.value, kind, p);
            if (!element) [[unlikely]]
                raise(Error::BadUseOfArray);
            if ((*p == '?' || *p == '!') && kind != lvalue_kind::STRING) [[unlikely]]
                return load_packed(binary_indirection(make_lvalue(kind, element), p, Access::Read));
            if (kind == lvalue_kind::INTEGER) [[likely]]
                return pack_integer(int32_t(load32(element)));
            return load_packed(make_lvalue(kind, element));
        }
        if (*q != '?' && *q != '!') [[likely]] {
            p = q;
            return load_packed(make_lvalue(slot_kind(slot), slot.value));
        }
    }
    Lvalue lv;
    Walk walk;
    switch (lookup(p, Access::Read, lv, walk)) {
    case LookupResult::Found:
        return load_packed(lv);
    case LookupResult::Missing:
        return uint64_t(PACKED_MISSING) << 32;
    default:
        return uint64_t(PACKED_NOT_NAME) << 32;
    }
}

Value load_value(Lvalue lv)
{
    switch (lv.kind) {
    case lvalue_kind::INTEGER:
        return integer_value(int32_t(load32(lv.address)));
    case lvalue_kind::NUMBER:
        return number_value(load_number(lv.address));
    case lvalue_kind::STRING:
        return string_value(descriptor_string(lv.address));
    case lvalue_kind::BYTE:
        return integer_value(*lv.address);
    case lvalue_kind::STRING_AT:
        return string_value(read_string_at(lv.address));
    default:
        raise(Error::BadUseOfArray);
    }
}

void store_number(Lvalue lv, Number n)
{
    switch (lv.kind) {
    case lvalue_kind::INTEGER:
        note_text_write(lv.address);
        store32(lv.address, uint32_t(to_integer(n)));
        return;
    case lvalue_kind::NUMBER:
        zub::store_number(lv.address, n);
        return;
    case lvalue_kind::BYTE:
        note_text_write(lv.address);
        *lv.address = uint8_t(to_integer(n));
        return;
    case lvalue_kind::STRING:
    case lvalue_kind::STRING_AT:
        raise(Error::TypeMismatch);
    default:
        raise(Error::BadUseOfArray);
    }
}

void store_string(Lvalue lv, StringRef s)
{
    switch (lv.kind) {
    case lvalue_kind::STRING:
        assign_string(lv.address, s);
        return;
    case lvalue_kind::STRING_AT:
        write_string_at(lv.address, s);
        return;
    case lvalue_kind::INTEGER:
    case lvalue_kind::NUMBER:
    case lvalue_kind::BYTE:
        raise(Error::TypeMismatch);
    default:
        raise(Error::BadUseOfArray);
    }
}

void store_packed_slow(Lvalue lv, Packed v)
{
    if (lv.kind == lvalue_kind::INTEGER && packed_is_integer(v)) [[likely]] {
        note_text_write(lv.address);
        store32(lv.address, uint32_t(v));
        return;
    }
    if (packed_is_string(v))
        store_string(lv, packed_string(v));
    else
        store_number(lv, packed_number(v));
}

void store_value(Lvalue lv, Value const& v)
{
    if (v.is_string)
        store_string(lv, v.string);
    else
        store_number(lv, v.number);
}

uint8_t* array_descriptor(Lvalue lv)
{
    uint32_t address = load32(lv.address);
    if (address == 0)
        raise(Error::BadUseOfArray);
    uint8_t* descriptor = followed_pointer(address, 1);
    uint32_t dimensions = descriptor[0];
    if (dimensions == 0)
        raise(Error::BadUseOfArray);
    // Whole-array operations walk every element: all of them must be
    // readable, however the sizes were written.
    followed_pointer(address, 1 + 4 * dimensions);
    uint64_t count = 1;
    for (uint32_t d = 0; d < dimensions && count <= RESERVED_SIZE; ++d)
        count *= load32(descriptor + 1 + 4 * d);
    uint64_t bytes = 1 + 4 * dimensions + count * element_size(lv.kind);
    if (bytes > RESERVED_SIZE || readable_extent(descriptor, uint32_t(bytes)) != bytes)
        raise_address_out_of_range();
    return descriptor;
}

uint32_t array_element_count(uint8_t const* descriptor)
{
    uint32_t count = 1;
    for (uint32_t d = 0; d < descriptor[0]; ++d)
        count *= load32(descriptor + 1 + 4 * d);
    return count;
}

void clear_text_slots()
{
    std::memset(static_cast<void*>(g_text_slots), 0, sizeof g_text_slots);
}

uint8_t const* remembered_integer(uint8_t const*& p, uint8_t* constant)
{
    uint8_t const* t = p;
    skip_spaces(t);
    TextSlot const& slot = text_slot(t);
    // As a factor reads it: an integer has the high word 0.
    if (slot.key != t || ((slot.value[4] & slot.mask) | slot.tag) != 0)
        return nullptr;
    uint8_t const* storage = slot.value;
    if (slot.kind == 0 && constant) {
        std::memcpy(constant, slot.value, 4);
        storage = constant;
    } else if (slot.kind != lvalue_kind::INTEGER)
        return nullptr;
    p = t + slot.length;
    return storage;
}

void remember_constant(uint8_t const* start, uint8_t const* end, Packed value)
{
    if (!is_remembered_text(start) || end - start > 255)
        return;
    TextSlot& slot = text_slot(start);
    uint8_t* bytes = s_constant_bytes[&slot - g_text_slots];
    uint32_t high = uint32_t(value >> 32);
    store32(bytes, uint32_t(value));
    bytes[4] = uint8_t(high);
    slot.key = start;
    slot.value = bytes;
    slot.length = uint8_t(end - start);
    slot.kind = 0;
    set_factor_form(slot, high >= STRING_TAG ? lvalue_kind::STRING : high != 0 ? lvalue_kind::NUMBER : lvalue_kind::INTEGER, true);
}

void remember_static(uint8_t const* p)
{
    remember_name(p, g_variable_block + 4 * (p[0] - '@'), 2, lvalue_kind::INTEGER, false);
}

void clear_variables()
{
    // TOP, which becomes the free pointer, may have been written by the
    // program: it must lie in the committed memory above the workspace.
    uint32_t top = vb_word(vb::TOP);
    if (top - (g_memory.base + WORKSPACE_SIZE) >= g_memory.committed_top - (g_memory.base + WORKSPACE_SIZE))
        raise_address_out_of_range();
    set_vb_word(vb::LOMEM, top);
    set_vb_word(vb::FREE, top);
    std::memset(g_variable_block + vb::LIST_HEADS, 0, 54 * 4 + 8);
    invalidate_lookup_cache();
    if (g_native_stack_limit == 0)
        init_native_stack_limit();
}

void initialise_system_variables()
{
    // Name (without "@") and value size of each entry, in list order; the
    // entries are packed from offset 824 and each link holds the offset of
    // the next one. Only the two preset values are written: the host may
    // already have stored the handles and the command line.
    struct Preset {
        char const* name;
        uint32_t value_size;
        uint32_t value;
    };
    static constexpr Preset s_presets[] = {
        { "memhdc%", 4, 0 },
        { "prthdc%", 4, 0 },
        { "wparam%", 4, 0 },
        { "lparam%", 4, 0 },
        { "hpal%", 4, 0 },
        { "hwnd%", 4, 0 },
        { "midi%", 4, 0 },
        { "hcsr%", 4, 0 },
        { "ispal%", 4, 0 },
        { "msg%", 4, 0 },
        { "hfile%(", 4, vb::CHANNEL_TABLE },
        { "vdu%", 4, vb::VDU },
        { "cmd$", 6, 0 },
    };
    uint32_t at = vb::SYSTEM_VARIABLES;
    for (size_t i = 0; i < std::size(s_presets); ++i) {
        Preset const& preset = s_presets[i];
        uint32_t name_size = uint32_t(std::strlen(preset.name)) + 1;
        uint32_t next = at + 4 + name_size + preset.value_size;
        set_vb_word(at, i + 1 < std::size(s_presets) ? next : 0);
        std::memcpy(g_variable_block + at + 4, preset.name, name_size);
        if (preset.value != 0)
            set_vb_word(at + 4 + name_size, preset.value);
        at = next;
    }
}

}
