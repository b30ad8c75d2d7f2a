/*
 * Keeps the table of added program ranges, records which pages the engine has written, and
 * reserves address space below the 2 GiB limit. Adding or removing a range raises a generation
 * number, by which a copy of the table can tell that it is out of date. Written pages go into a
 * short list first and then into one span, while the last two pages are remembered for the inline
 * check that skips the slow path. The state is static and has no locking.
 */
#include "core/address_space.h"

#include <sys/mman.h>

namespace zub {

namespace {

constexpr size_t MAX_RANGES = 64;
ProgramRange s_ranges[MAX_RANGES];
size_t s_range_count = 0;
uint32_t s_generation = 0;

// Places tried for a reservation when the kernel will not choose a low one
// itself: every 256 MB from 256 MB up.
constexpr uintptr_t HINT_STEP = uintptr_t(256) << 20;

// Needs a span of [size] plus [alignment], so that an aligned block fits wherever the mapping
// starts. With alignment 0x10000 and start 0x40001000 the base is 0x40010000: 0xF000 bytes are
// released in front and 0x1000 behind.
void* trim_to_alignment(void* p, size_t span, size_t size, size_t alignment)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = (start + alignment - 1) & ~uintptr_t(alignment - 1);
    if (base > start)
        munmap(p, base - start);
    uintptr_t end = start + span;
    if (end > base + size)
        munmap(reinterpret_cast<void*>(base + size), end - (base + size));
    return reinterpret_cast<void*>(base);
}

bool low_enough(void* p, size_t span)
{
    return reinterpret_cast<uintptr_t>(p) + span <= PROGRAM_ADDRESS_LIMIT;
}

}

WrittenPages g_written_pages;

uint8_t* note_program_write_slow(uint8_t* p, uint32_t size)
{
    // With no bytes, address + size - 1 would fall before the start, possibly on the previous
    // page.
    if (size == 0)
        return p;
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    WrittenPages& w = g_written_pages;
    uintptr_t first = address >> WRITTEN_PAGE_SHIFT;
    uintptr_t last = (address + size - 1) >> WRITTEN_PAGE_SHIFT;
    // Only the write's last page enters the fast check. A later write to one of its earlier pages
    // comes back here and finds the page already listed.
    if (w.last != last) {
        w.before = w.last;
        w.last = last;
    }
    for (uintptr_t page = first; page <= last; ++page) {
        bool listed = false;
        for (uint32_t i = w.count; i-- > 0;) {
            if (w.pages[i] == page) {
                listed = true;
                break;
            }
        }
        if (listed)
            continue;
        // A write touching more than 32 pages skips the list, leaving its free places for small
        // writes.
        if (w.count < MAX_WRITTEN_PAGES && last - first < MAX_WRITTEN_PAGES) {
            w.pages[w.count++] = page;
            continue;
        }
        // Too many pages: the rest of this write goes into the span.
        if (page < w.low)
            w.low = page;
        // [high] is exclusive. As there is a single span, it also takes in unwritten pages lying
        // between two distant writes.
        if (last + 1 > w.high)
            w.high = last + 1;
        return p;
    }
    return p;
}

bool add_program_range(void const* start, size_t size, RangeAccess access)
{
    uintptr_t first = reinterpret_cast<uintptr_t>(start);
    // The wrap test catches a huge [size] whose sum comes out small enough to pass the limit.
    if (size == 0 || first + size > PROGRAM_ADDRESS_LIMIT || first + size < first || s_range_count == MAX_RANGES)
        return false;
    for (size_t i = 0; i < s_range_count; ++i) {
        ProgramRange const& r = s_ranges[i];
        // Ends are exclusive, so ranges that merely touch are accepted.
        if (first < uintptr_t(r.start) + r.size && uintptr_t(r.start) < first + size)
            return false;
    }
    s_ranges[s_range_count++] = { uint32_t(first), uint32_t(size), access };
    ++s_generation;
    return true;
}

void remove_program_range(void const* start)
{
    uint32_t first = program_address(start);
    for (size_t i = 0; i < s_range_count; ++i) {
        if (s_ranges[i].start == first) {
            // The last entry fills the gap, so the table's order is not kept.
            s_ranges[i] = s_ranges[--s_range_count];
            ++s_generation;
            return;
        }
    }
}

uint64_t added_range_extent(uint64_t address, bool write)
{
    for (size_t i = 0; i < s_range_count; ++i) {
        ProgramRange const& r = s_ranges[i];
        // The subtraction is unsigned: an address below the start wraps to a huge value, and one
        // comparison tests both ends. For start 0x1000 and size 0x200, address 0x1010 leaves 0x1F0
        // bytes.
        if (address - r.start < r.size)
            return write && r.access != RangeAccess::ReadWrite ? 0 : r.size - (address - r.start);
    }
    return 0;
}

ProgramRange const* added_program_ranges(size_t& count)
{
    count = s_range_count;
    return s_ranges;
}

uint32_t program_ranges_generation()
{
    return s_generation;
}

void* reserve_low_address_space(size_t size, size_t alignment)
{
    size_t span = size + alignment;
    int const flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#ifdef MAP_32BIT
    // The kernel's own low placement, within the first 2 GiB.
    void* p = mmap(nullptr, span, PROT_NONE, flags | MAP_32BIT, -1, 0);
    if (p != MAP_FAILED) {
        if (low_enough(p, span))
            return trim_to_alignment(p, span, size, alignment);
        munmap(p, span);
    }
#endif
    for (uintptr_t hint = HINT_STEP; hint + span <= PROGRAM_ADDRESS_LIMIT; hint += HINT_STEP) {
        // MAP_FIXED_NOREPLACE makes an occupied place fail instead of replacing the mapping there,
        // and the next step is tried.
        void* q = mmap(reinterpret_cast<void*>(hint), span, PROT_NONE, flags | MAP_FIXED_NOREPLACE, -1, 0);
        if (q == MAP_FAILED)
            continue;
        // Kernels older than the flag take it as a mere hint.
        if (q != reinterpret_cast<void*>(hint) || !low_enough(q, span)) {
            munmap(q, span);
            continue;
        }
        return trim_to_alignment(q, span, size, alignment);
    }
    return nullptr;
}

}
