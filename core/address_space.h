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

// The span of program memory the engine itself has written since the
// emulated processor last ran: code it translated from those bytes may be
// stale (it notices its own writes, not the engine's). Every path that
// writes program memory for a program (indirection, strings at an address,
// the services machine code calls) notes its bytes here.
struct WrittenSpan {
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
};
extern WrittenSpan g_written_span;

// Notes that [size] bytes at [p] are being written.
inline void note_program_write(void const* p, uint32_t size)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a < g_written_span.low)
        g_written_span.low = a;
    if (a + size > g_written_span.high)
        g_written_span.high = a + size;
}

// Reserves [size] bytes of address space below PROGRAM_ADDRESS_LIMIT with no
// access, starting on a multiple of [alignment] (a power of two, at least a
// page). Returns null when no such place can be had.
void* reserve_low_address_space(size_t size, size_t alignment);

}
