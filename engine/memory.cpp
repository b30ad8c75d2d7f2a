/*
 * Reserves one address range for the interpreter's memory and makes it usable from the bottom up
 * as more is asked for. Reserving sets the base and committed top in g_memory, committing raises
 * the top, and releasing zeroes both, so the reservation has to come first. A separate check
 * guards the gap between the heap's FREE pointer and the stack pointer.
 */
#include "engine/memory.h"

#include "engine/errors.h"

#include <sys/mman.h>

namespace zub {

alignas(64) uint8_t g_variable_block[vb::SIZE];
InterpreterMemory g_memory;
uint32_t g_stack_pointer = 0;

namespace {

constexpr uint32_t ALIGNMENT = 64 * 1024;
constexpr int COMMITTED = PROT_READ | PROT_WRITE | PROT_EXEC;

uint32_t round_up_to_page(uint32_t size)
{
    return (size + 4095u) & ~4095u;
}

}

void check_room_slow()
{
    uint32_t free = vb_word(vb::FREE);
    // The second test catches a sum that wraps past 32 bits: FREE at 0xFFFFFE00 gives 0x200, which
    // could otherwise pass as below the stack.
    if (free + 1024 < g_stack_pointer && free + 1024 > free)
        return;
    raise(Error::NoRoom);
}

bool reserve_interpreter_memory(char const** message)
{
    // Reserve a little more than asked so the range can start on a 64 KB
    // boundary; the slack on both sides is given back.
    size_t span = size_t(RESERVED_SIZE) + ALIGNMENT;
    void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        *message = "Couldn't allocate virtual memory";
        return false;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    // Rounds up to a 64 KB boundary: 0x12345000 becomes 0x12350000, and an aligned start stays
    // put.
    uintptr_t base = (start + ALIGNMENT - 1) & ~uintptr_t(ALIGNMENT - 1);
    if (base > start)
        munmap(p, base - start);
    uintptr_t end = start + span;
    uintptr_t reserved_end = base + RESERVED_SIZE;
    if (end > reserved_end)
        munmap(reinterpret_cast<void*>(reserved_end), end - reserved_end);

    if (mprotect(reinterpret_cast<void*>(base), INITIAL_COMMIT, COMMITTED) != 0) {
        munmap(reinterpret_cast<void*>(base), RESERVED_SIZE);
        *message = "Insufficient memory";
        return false;
    }
    g_memory.base = uint32_t(base);
    g_memory.committed_top = uint32_t(base) + INITIAL_COMMIT;
    return true;
}

uint32_t commit_interpreter_memory(uint32_t top)
{
    uint32_t base = g_memory.base;
    uint32_t current = g_memory.committed_top;
    if (top < base)
        return 0;
    if (top <= current)
        return top;
    if (uint64_t(top) > uint64_t(base) + RESERVED_SIZE)
        return 0;
    // The range is counted from the base again; pages already committed keep their contents.
    uint32_t size = round_up_to_page(top - base);
    if (mprotect(reinterpret_cast<void*>(uintptr_t(base)), size, COMMITTED) != 0)
        return 0;
    g_memory.committed_top = top;
    return top;
}

void release_interpreter_memory()
{
    if (g_memory.base)
        munmap(reinterpret_cast<void*>(uintptr_t(g_memory.base)), RESERVED_SIZE);
    // A zero base makes a second release do nothing.
    g_memory.base = 0;
    g_memory.committed_top = 0;
}

}
