/*
 * Owns the interpreter's memory range and decides which addresses a program may reach. Reserving
 * sets the base and the committed top, and committing raises that top. The access checks go
 * through extent_at, which measures how far the range holding an address continues, and the
 * pointer and error-message functions build on them.
 */
#include "core/memory.h"

#include "core/errors.h"

#include <sys/mman.h>

namespace zub {

alignas(VARIABLE_PAGE_SIZE) uint8_t g_variable_block[VARIABLE_PAGE_SIZE];
InterpreterMemory g_memory;
uint32_t g_stack_pointer = 0;
bool g_remember_text = true;

namespace {

constexpr uint32_t ALIGNMENT = 64 * 1024;
constexpr int COMMITTED = PROT_READ | PROT_WRITE | PROT_EXEC;

uint32_t round_up_to_page(uint32_t size)
{
    return (size + 4095u) & ~4095u;
}

}

void raise_no_room(uint32_t free)
{
    if (free < g_memory.base + WORKSPACE_SIZE)
        raise_address_out_of_range();
    raise(Error::NoRoom);
}

namespace {

// The bytes from [a] to the end of the program-visible range holding it
// (writable, with [write]); 0 outside every range.
uint64_t extent_at(uintptr_t a, bool write)
{
    uintptr_t block = uintptr_t(g_variable_block);
    // Unsigned subtraction covers both ends in one test: an address below the block wraps to a
    // huge distance and fails.
    if (a - block < vb::SIZE)
        return vb::SIZE - (a - block);
    uintptr_t base = g_memory.base;
    uintptr_t top = g_memory.committed_top.load(std::memory_order_relaxed);
    if (a - base < top - base)
        return top - a;
    return added_range_extent(a, write);
}

}

bool memory_accessible(uint8_t const* p, uint32_t size, bool write)
{
    uint64_t extent = extent_at(uintptr_t(p), write);
    // An empty access is allowed at any address, even one outside every range.
    return size == 0 || size <= extent;
}

uint32_t readable_extent(uint8_t const* p, uint32_t want)
{
    uint64_t extent = extent_at(uintptr_t(p), false);
    return extent < want ? uint32_t(extent) : want;
}

void raise_address_out_of_range()
{
    raise(Error::AddressOutOfRange);
}

uint8_t* followable_pointer(uint32_t address, uint32_t size)
{
    // The bytes must end within the block: 8 bytes at 1020 give null although the page goes on
    // after it.
    if (address < vb::SIZE)
        return size <= vb::SIZE - address ? g_variable_block + address : nullptr;
    uint8_t* p = host_pointer(address);
    return memory_accessible(p, size, false) ? p : nullptr;
}

uint8_t* followed_pointer_slow(uint32_t address, uint32_t size)
{
    uint8_t* p = followable_pointer(address, size);
    if (!p)
        raise_address_out_of_range();
    return p;
}

namespace {

// The last text given to set_error_message. Once the address word in the variable block differs
// from it, that address has to pass the range test.
char const* s_error_message = nullptr;

}

void set_error_message(char const* message)
{
    s_error_message = message;
    set_vb_word(vb::ERROR_MESSAGE, program_address(message));
}

uint32_t copy_error_message(char* out)
{
    uint32_t address = vb_word(vb::ERROR_MESSAGE);
    char const* text;
    uint32_t extent = 255;
    if (address == 0) {
        text = "";
    } else if (s_error_message && address == program_address(s_error_message)) {
        text = s_error_message;
    } else {
        text = reinterpret_cast<char const*>(followed_pointer(address, 1));
        // Only the first byte has been checked so far; this limit stops a text without a 0 byte at
        // the end of its range.
        extent = readable_extent(reinterpret_cast<uint8_t const*>(text), 255);
    }
    uint32_t length = 0;
    while (length < extent && text[length] != 0) {
        out[length] = text[length];
        ++length;
    }
    out[length] = 0;
    return length;
}

bool reserve_interpreter_memory(char const** message)
{
    void* p = reserve_low_address_space(RESERVED_SIZE, ALIGNMENT);
    if (!p) {
        *message = "Couldn't allocate virtual memory";
        return false;
    }
    // The base is stored only after this succeeds, so a failure leaves nothing for
    // release_interpreter_memory to unmap.
    if (mprotect(p, INITIAL_COMMIT, COMMITTED) != 0) {
        munmap(p, RESERVED_SIZE);
        *message = "Insufficient memory";
        return false;
    }
    g_memory.base = program_address(p);
    g_memory.committed_top = g_memory.base + INITIAL_COMMIT;
    return true;
}

uint32_t commit_interpreter_memory(uint32_t top)
{
    uint32_t base = g_memory.base;
    uint32_t current = g_memory.committed_top;
    if (top < base)
        return 0;
    // Memory is never given back here: a lower top is simply confirmed.
    if (top <= current)
        return top;
    if (uint64_t(top) > uint64_t(base) + RESERVED_SIZE)
        return 0;
    uint32_t size = round_up_to_page(top - base);
    if (mprotect(host_pointer(base), size, COMMITTED) != 0)
        return 0;
    // Raised only once the pages are usable, since the range checks accept everything below it. It
    // keeps the exact top requested, not the one rounded up to a page.
    g_memory.committed_top = top;
    return top;
}

void release_interpreter_memory()
{
    if (g_memory.base)
        munmap(host_pointer(g_memory.base), RESERVED_SIZE);
    // With both at 0 the range is empty, so the checks reject its old addresses and a second
    // release does nothing.
    g_memory.base = 0;
    g_memory.committed_top = 0;
}

}
