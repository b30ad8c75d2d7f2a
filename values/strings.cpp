/*
 * Moves string bytes between the accumulator, heap blocks held by descriptors, and CR-ended text
 * in memory. Reads and concatenations leave their result in the accumulator, so the next one
 * overwrites it. Assignment reuses the descriptor's block while the string fits, and otherwise
 * takes heap space and advances the free pointer.
 */
#include "values/strings.h"

#include "core/errors.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

inline uint8_t* machine_pointer(uint32_t address)
{
    return host_pointer(address);
}

}

StringRef to_accumulator(StringRef s)
{
    uint8_t* acc = string_accumulator();
    if (s.text != acc)
        std::memmove(acc, s.text, s.length);
    return StringRef { acc, s.length };
}

void assign_string(uint8_t* descriptor, StringRef s)
{
    uint32_t address;
    std::memcpy(&address, descriptor, 4);
    uint32_t capacity = descriptor[5];
    uint32_t length = s.length;
    if (length <= capacity) [[likely]] {
        // The old characters lie in the heap unless the descriptor was
        // written by the program.
        if (length != 0 && !committed_range().holds(address, length)) [[unlikely]]
            raise_address_out_of_range();
        std::memmove(machine_pointer(address), s.text, length);
        descriptor[4] = uint8_t(length);
        return;
    }
    // A 10-byte string reserves 17 bytes, so it can later grow by 7 without new space; from length
    // 248 on the capacity is 255, the most its byte can hold.
    uint32_t new_capacity = length + 7 > MAX_STRING ? MAX_STRING : length + 7;
    uint32_t free = checked_free_pointer();
    // The topmost block of the heap grows where it is; any other is
    // abandoned for a new block at the free pointer.
    uint32_t start = address + capacity == free ? address : free;
    uint32_t end = start + new_capacity;
    // Raising here leaves the descriptor and the free pointer unchanged.
    if (!has_room(end, g_stack_pointer)) [[unlikely]]
        raise(Error::NoRoom);
    std::memmove(machine_pointer(start), s.text, length);
    std::memcpy(descriptor, &start, 4);
    descriptor[4] = uint8_t(length);
    descriptor[5] = uint8_t(new_capacity);
    set_vb_word(vb::FREE, end);
}

uint32_t string_at_length(uint8_t const* address)
{
    // Without a CR in reach the extent itself is the length, so an unended string is cut, not
    // refused.
    uint32_t extent = readable_extent(address, MAX_STRING);
    void const* cr = std::memchr(address, 13, extent);
    return cr ? uint32_t(static_cast<uint8_t const*>(cr) - address) : extent;
}

StringRef read_string_at(uint8_t const* address)
{
    return to_accumulator(StringRef { address, string_at_length(address) });
}

void write_string_at(uint8_t* address, StringRef s)
{
    if (!memory_accessible(address, s.length + 1, true)) [[unlikely]]
        raise(Error::AddressOutOfRange);
    note_text_write(address);
    note_program_write(address, s.length + 1);
    std::memmove(address, s.text, s.length);
    address[s.length] = 13;
}

StringRef concatenate(StringRef a, StringRef b)
{
    uint32_t length = a.length + b.length;
    if (length > MAX_STRING) [[unlikely]]
        raise(Error::StringTooLong);
    uint8_t* acc = string_accumulator();
    // [b] moves first, as it may lie where [a] goes: with lengths 3 and 4, [b] shifts to offsets 3
    // to 6, then [a] fills 0 to 2.
    std::memmove(acc + a.length, b.text, b.length);
    std::memcpy(acc, a.text, a.length);
    return StringRef { acc, length };
}

}
