#pragma once
// The program-visible address space.
//
// Every address a program can see (by indirection, in a string descriptor,
// in the CALL parameter block, in a BASIC stack frame) is a 32-bit value,
// and it is also the real host address of the byte it names. The engine is
// a 64-bit program, so this holds only for memory placed below 2 GiB: the
// interpreter memory is reserved there, and the executable is linked at its
// fixed low address, so its static data (the variable block among it) lies
// there too. No program address is negative as an integer.
//
// This module knows which ranges exist and which are writable: indirection
// outside them raises "Address out of range" rather than touching host
// memory, and the same list is what an emulated processor is given to see.

#include <cstddef>
#include <cstdint>

namespace zub {

// The highest program address, plus one.
constexpr uint64_t PROGRAM_ADDRESS_LIMIT = uint64_t(1) << 31;

// The host pointer of the program address [address].
inline uint8_t* host_pointer(uint32_t address)
{
    return reinterpret_cast<uint8_t*>(uintptr_t(address));
}

// The program address of the host pointer [p], which must lie in the
// program-visible address space.
inline uint32_t program_address(void const* p)
{
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

// A pointer into the program-visible address space kept as its 32-bit
// program address, so the records and frames that hold such pointers keep
// the sizes they have in program memory. It converts to and from the host
// pointer; a comparison with a host pointer is made on the full pointer, so
// a host pointer elsewhere never matches one of these by its low bits.
template<typename T>
class ProgramPointer {
public:
    ProgramPointer() = default;
    ProgramPointer(T* p)
        : m_address(program_address(p))
    {
    }
    ProgramPointer(std::nullptr_t)
        : m_address(0)
    {
    }

    operator T*() const { return reinterpret_cast<T*>(uintptr_t(m_address)); }
    T* operator->() const { return *this; }
    uint32_t address() const { return m_address; }

private:
    uint32_t m_address;
};

// Kinds of program-visible range.
enum class RangeAccess : uint8_t { ReadOnly, ReadWrite };

// Adds the range of [size] bytes at [start] to the program-visible address
// space with [access]. A range that lies above PROGRAM_ADDRESS_LIMIT, or
// overlaps one already there, is refused (false).
bool add_program_range(void const* start, size_t size, RangeAccess access);

// Removes the range that starts at [start].
void remove_program_range(void const* start);

// The bytes from program address [address] to the end of the range added
// with add_program_range that holds it, when that range is writable or
// [write] is false; 0 when there is no such range. (The variable block and
// the committed interpreter memory, the ranges every program has, are
// checked before this by memory_accessible.)
uint64_t added_range_extent(uint64_t address, bool write);

// One program-visible range added with add_program_range.
struct ProgramRange {
    uint32_t start;
    uint32_t size;
    RangeAccess access;
};

// The ranges added with add_program_range, [count] of them, for whoever
// must mirror the address space (the variable block and the interpreter
// memory are not among them).
ProgramRange const* added_program_ranges(size_t& count);

// Counts the changes made with add_program_range and remove_program_range,
// so that a mirror of the address space sees at a glance that it is stale.
uint32_t program_ranges_generation();

// The pages of program memory the engine itself has written since the
// emulated processor last ran: code it translated from those bytes may be
// stale (it notices its own writes, not the engine's). Every path that
// writes program memory for a program (indirection, strings at an address,
// the routines machine code calls) notes its bytes here. Up to
// MAX_WRITTEN_PAGES pages are listed one by one; beyond them the rest is
// kept as one span of pages.
constexpr uint32_t WRITTEN_PAGE_SHIFT = 12;
constexpr uint32_t MAX_WRITTEN_PAGES = 32;

struct WrittenPages {
    // The pages of the last two writes that took the slow path, for the
    // fast check: writes alternate between a few pages.
    uintptr_t last = UINTPTR_MAX;
    uintptr_t before = UINTPTR_MAX;
    uint32_t count = 0;
    uintptr_t pages[MAX_WRITTEN_PAGES];
    uintptr_t low = UINTPTR_MAX; // the span beyond the list: pages low..high-1
    uintptr_t high = 0;
};
extern WrittenPages g_written_pages;

// True when the [size] bytes at [p] lie in one of the two pages noted
// last, so that there is nothing more to note: a few comparisons.
inline bool write_already_noted(void const* p, uint32_t size)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t first = a >> WRITTEN_PAGE_SHIFT;
    return first == ((a + size - 1) >> WRITTEN_PAGE_SHIFT)
        && (first == g_written_pages.last || first == g_written_pages.before);
}

// Notes the write of [size] bytes at [p] and returns [p], so that a caller
// returning the pointer can end in it.
uint8_t* note_program_write_slow(uint8_t* p, uint32_t size);

// Notes that [size] bytes at [p] are being written.
inline void note_program_write(void const* p, uint32_t size)
{
    if (!write_already_noted(p, size)) [[unlikely]]
        note_program_write_slow(static_cast<uint8_t*>(const_cast<void*>(p)), size);
}

// Reserves [size] bytes of address space below PROGRAM_ADDRESS_LIMIT with no
// access, starting on a multiple of [alignment] (a power of two, at least a
// page). Returns null when no such place can be had.
void* reserve_low_address_space(size_t size, size_t alignment);

}
