// The KERNEL32 compatibility functions: time, memory, strings, the
// program's own heap, the environment and files.

#include "system/compatibility.h"

#include "core/address_space.h"
#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "system/time.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zub {

// Carries out system calls for the program: the functions in the table at the end take their
// argument words in a, turn program addresses into host pointers or text through program_bytes and
// program_text, work through host calls and return the value for EAX. A failure that has a
// last-error code passes through fail, which keeps the code in g_last_error for a later
// get_last_error. Routines with no result to fail with raise an error for a bad address instead.
// The heap functions share one arena and the map of its blocks, and the arena joins the program's
// address space at the first allocation.
uint32_t g_last_error = 0;

namespace {

// Last-error codes the functions report.
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_FILE_EXISTS = 80;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
constexpr uint32_t ERROR_PROC_NOT_FOUND = 127;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_ENVVAR_NOT_FOUND = 203;
constexpr uint32_t ERROR_NOACCESS = 998;

// Passed to program_text as its limit, which counts the bytes before the 0.
constexpr uint32_t MAX_PATH = 260;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Lets a function record its error and return in one statement; result is for functions whose
// failure value is not 0. Success does not clear the code, so g_last_error means something only
// after a call that reported failure.
uint32_t fail(uint32_t error, uint32_t result = 0)
{
    g_last_error = error;
    return result;
}

// Must run straight after the failing host call, before another call can change errno. Codes
// without a case of their own, such as EACCES or a rename across file systems (EXDEV), come out as
// access denied.
uint32_t errno_error()
{
    switch (errno) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ALREADY_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// ---- the program's heap ------------------------------------------------
//
// GlobalAlloc and HeapAlloc hand out blocks of an arena of its own that is
// part of the program-visible address space (so indirection and machine
// code reach it), never host heap. The block sizes are kept here, out of
// the program's reach, so a program that overruns a block cannot damage
// the bookkeeping.

constexpr uint32_t ARENA_SIZE = 4 << 20;
// Has to stay a power of two, because arena_allocate rounds with a mask. As the arena starts on a
// page boundary, every block address is a multiple of 16.
constexpr uint32_t GRAIN = 16;
// Page-aligned and a whole number of pages long: the emulated processor maps only the whole pages
// of an added range, so with any other layout machine code could not reach the ends of the arena.
alignas(4096) uint8_t s_arena[ARENA_SIZE];
bool s_arena_added = false;
// Ordered by offset, with no two blocks overlapping; free space is not recorded, it is simply the
// gaps between entries. Erasing an entry therefore frees the block and joins it to its free
// neighbours.
std::map<uint32_t, uint32_t> s_blocks; // offset -> size in grains' bytes

// A token that is only compared, never used as an address: there is one heap, shared with
// GlobalAlloc.
constexpr uint32_t HEAP_HANDLE = 0x10300;
constexpr uint32_t GMEM_ZEROINIT = 0x40;
constexpr uint32_t HEAP_ZERO_MEMORY = 0x08;

// First fit: walks the blocks in address order and takes the first gap that is large enough.
// Returns the block's program address, or 0 with the last error set.
uint32_t arena_allocate(uint32_t size, bool zero)
{
    if (!s_arena_added) {
        if (!add_program_range(s_arena, ARENA_SIZE, RangeAccess::ReadWrite))
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        s_arena_added = true;
    }
    // Comes before the rounding, which would wrap round to a tiny block for a size close to 4 GiB.
    if (size > ARENA_SIZE)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    // A request of 20 bytes takes 32. One of 0 bytes still takes a grain, so that each block has
    // an address and a map key of its own.
    uint32_t need = size == 0 ? GRAIN : (size + GRAIN - 1) & ~(GRAIN - 1);
    uint32_t at = 0;
    // at is the end of the previous block, the start of the gap being looked at. With blocks at 0
    // (32 bytes) and 48 (16 bytes), a request for 16 finds 48 - 32 = 16 and stops with at = 32;
    // one for 32 goes on to 64, past the last block.
    for (auto const& [offset, length] : s_blocks) {
        if (offset - at >= need)
            break;
        at = offset + length;
    }
    // Needed when the loop ran out of blocks: the space after the last one has not been measured
    // yet. After a break it always passes.
    if (ARENA_SIZE - at < need)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    s_blocks.emplace(at, need);
    // Clears the rounded size, not just the bytes asked for. Without the flag the block keeps
    // whatever an earlier owner left in it.
    if (zero) {
        std::memset(s_arena + at, 0, need);
        // The block may have held machine code before it was freed; the note makes the emulator
        // drop its translation of the old bytes.
        note_program_write(s_arena + at, need);
    }
    return program_address(s_arena + at);
}

// The block at program address [address], or the end of the map.
auto arena_block(uint32_t address)
{
    // In 64 bits an address below the arena, 0 included, wraps to a huge offset, so the single
    // comparison with ARENA_SIZE turns away both sides.
    uint64_t offset = uint64_t(address) - program_address(s_arena);
    if (!s_arena_added || offset >= ARENA_SIZE)
        return s_blocks.end();
    // Only the exact start of a block matches; an address inside one is treated as unknown.
    return s_blocks.find(uint32_t(offset));
}

uint32_t global_alloc(uint32_t const* a)
{
    // Only the zeroing flag is looked at; blocks never move, whatever the other flags ask for.
    return arena_allocate(a[1], a[0] & GMEM_ZEROINIT);
}

// GlobalFree: 0 when freed, the handle when it names no block.
uint32_t global_free(uint32_t const* a)
{
    auto block = arena_block(a[0]);
    if (block == s_blocks.end())
        return fail(ERROR_INVALID_HANDLE, a[0]);
    s_blocks.erase(block);
    return 0;
}

// The handles are the blocks' addresses: locking gives the address.
uint32_t global_lock(uint32_t const* a)
{
    return arena_block(a[0]) == s_blocks.end() ? fail(ERROR_INVALID_HANDLE) : a[0];
}

// Gives 0 either way, since no lock count is kept; an unknown handle shows only in the last error.
uint32_t global_unlock(uint32_t const* a)
{
    return arena_block(a[0]) == s_blocks.end() ? fail(ERROR_INVALID_HANDLE) : 0;
}

uint32_t get_process_heap(uint32_t const*)
{
    return HEAP_HANDLE;
}

// Arguments are heap, flags, size.
uint32_t heap_alloc(uint32_t const* a)
{
    if (a[0] != HEAP_HANDLE)
        return fail(ERROR_INVALID_HANDLE);
    return arena_allocate(a[2], a[1] & HEAP_ZERO_MEMORY);
}

// Arguments are heap, flags, address; the flags are ignored. Unlike global_free, it returns 1 for
// success and 0 for failure.
uint32_t heap_free(uint32_t const* a)
{
    if (a[0] != HEAP_HANDLE)
        return fail(ERROR_INVALID_HANDLE);
    // Freeing null counts as success and touches nothing.
    if (a[2] == 0)
        return 1;
    auto block = arena_block(a[2]);
    if (block == s_blocks.end())
        return fail(ERROR_INVALID_PARAMETER);
    s_blocks.erase(block);
    return 1;
}

// ---- time ----------------------------------------------------------------

uint32_t get_tick_count(uint32_t const*)
{
    return tick_count();
}

// Sleep(ms), waking for Escape and quit, which the next poll then takes.
uint32_t sleep_ms(uint32_t const* a)
{
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(a[0]);
    // Polls before each slice of at most 10 ms, so a long wait reacts quickly: 25 ms is slept as
    // about 10, 10 and 5. A time of 0 returns without polling.
    while (clock::now() < end) {
        if (poll_during_wait())
            break;
        auto left = end - clock::now();
        std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(10)));
    }
    return 0;
}

// The eight 16-bit fields of a date and time record: year, month, day of
// the week, day, hour, minute, second, millisecond. Without a result of
// its own, a bad record is error 8.
void write_date_record(uint32_t address, bool local)
{
    uint8_t* out = program_bytes(address, 16, true);
    if (!out)
        raise(Error::AddressOutOfRange);
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm t {};
    if (local)
        localtime_r(&now.tv_sec, &t);
    else
        gmtime_r(&now.tv_sec, &t);
    // The C library counts years from 1900 and months from 0, the record from 0 and 1; the day of
    // the week is 0 for Sunday in both. Nanoseconds divided by a million give 0 to 999.
    uint16_t const fields[8] = { uint16_t(t.tm_year + 1900), uint16_t(t.tm_mon + 1), uint16_t(t.tm_wday),
                                 uint16_t(t.tm_mday), uint16_t(t.tm_hour), uint16_t(t.tm_min),
                                 uint16_t(t.tm_sec), uint16_t(now.tv_nsec / 1000000) };
    std::memcpy(out, fields, sizeof fields);
}

uint32_t get_local_time(uint32_t const* a)
{
    write_date_record(a[0], true);
    return 0;
}

uint32_t get_system_time(uint32_t const* a)
{
    write_date_record(a[0], false);
    return 0;
}

// Ticks per second, one each 100 ns. The division by 100 in query_performance_counter depends on
// this value, so the two must change together.
constexpr uint64_t COUNTER_FREQUENCY = 10000000;

// Stores a 64-bit result in the program's memory, low word first; memcpy lets the address be
// unaligned. Returns 1, or 0 with the last error set.
uint32_t write_quad(uint32_t address, uint64_t value)
{
    uint8_t* out = program_bytes(address, 8, true);
    if (!out)
        return fail(ERROR_NOACCESS);
    std::memcpy(out, &value, 8);
    return 1;
}

uint32_t query_performance_counter(uint32_t const* a)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 500 ns give 20000000 + 5 ticks. The monotonic clock keeps differences right when the
    // date is changed.
    return write_quad(a[0], uint64_t(now.tv_sec) * COUNTER_FREQUENCY + uint64_t(now.tv_nsec) / 100);
}

uint32_t query_performance_frequency(uint32_t const* a)
{
    return write_quad(a[0], COUNTER_FREQUENCY);
}

// ---- errors and modules ----------------------------------------------------

uint32_t get_last_error(uint32_t const*)
{
    return g_last_error;
}

uint32_t set_last_error(uint32_t const* a)
{
    g_last_error = a[0];
    return 0;
}

// The module named by the text at [address] (case ignored, ".DLL" may
// follow), as its handle; 0 when there is none.
uint32_t module_by_name(uint32_t address)
{
    std::string name;
    if (!program_text(address, MAX_PATH, name))
        return fail(ERROR_INVALID_PARAMETER);
    // "kernel32.DLL" is cut to "kernel32", the form the module tables use. A name that is just
    // ".dll" is left whole, so it never becomes empty.
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0)
        name.resize(name.size() - 4);
    uint32_t count;
    CompatibilityModule const* const* modules = compatibility_modules(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (strcasecmp(name.c_str(), modules[i]->name) == 0)
            return MODULE_HANDLE + i;
    }
    return fail(ERROR_MOD_NOT_FOUND);
}

uint32_t get_module_handle(uint32_t const* a)
{
    // The program's own module: the engine has none to give.
    if (a[0] == 0)
        return fail(ERROR_MOD_NOT_FOUND);
    return module_by_name(a[0]);
}

uint32_t get_proc_address(uint32_t const* a)
{
    uint32_t count;
    compatibility_modules(count);
    // Unsigned subtraction: a handle below MODULE_HANDLE wraps to a large number, so one
    // comparison rejects both ends.
    if (a[0] - MODULE_HANDLE >= count)
        return fail(ERROR_INVALID_HANDLE);
    // Functions are found by name only, not by ordinal.
    std::string name;
    // A value below 65536 is an ordinal rather than the address of a text, so it must not be read
    // as one.
    if (a[1] < 65536 || !program_text(a[1], 255, name))
        return fail(ERROR_PROC_NOT_FOUND);
    uint32_t address = module_function_address(a[0] - MODULE_HANDLE, { reinterpret_cast<uint8_t const*>(name.data()), uint32_t(name.size()) });
    return address ? address : fail(ERROR_PROC_NOT_FOUND);
}

// ---- memory and strings ------------------------------------------------------

// RtlMoveMemory(destination, source, length): overlapping blocks allowed.
uint32_t move_memory(uint32_t const* a)
{
    // Both ranges are checked before a byte moves, so a bad one leaves the destination as it was.
    // With length 0 the addresses do not matter and nothing is raised.
    uint8_t* source = program_bytes(a[1], a[2], false);
    uint8_t* destination = program_bytes(a[0], a[2], true);
    if (a[2] && (!source || !destination))
        raise(Error::AddressOutOfRange);
    if (a[2])
        std::memmove(destination, source, a[2]);
    return 0;
}

// RtlZeroMemory(destination, length).
uint32_t zero_memory(uint32_t const* a)
{
    uint8_t* destination = program_bytes(a[0], a[1], true);
    if (a[1] && !destination)
        raise(Error::AddressOutOfRange);
    if (a[1])
        std::memset(destination, 0, a[1]);
    return 0;
}

// The text functions treat a null or unreadable text as the system's own
// do under their exception guard: lstrlenA gives 0, the copies give 0
// (null), the comparisons take it as empty.
constexpr uint32_t TEXT_LIMIT = 1 << 20;

uint32_t string_length(uint32_t const* a)
{
    std::string text;
    return program_text(a[0], TEXT_LIMIT, text) ? uint32_t(text.size()) : 0;
}

// Shared by lstrcpyA and lstrcatA. The source is first read into a host string, so overlapping
// texts work: appending "ab" to itself gives "abab". Returns the destination address, or 0 without
// setting the last error.
uint32_t copy_string(uint32_t const* a, bool append)
{
    std::string text, start;
    if (!program_text(a[1], TEXT_LIMIT, text))
        return 0;
    uint32_t at = 0;
    if (append) {
        if (!program_text(a[0], TEXT_LIMIT, start))
            return 0;
        at = uint32_t(start.size());
    }
    // Asks for just the bytes to be written, the 0 included. This checks that the memory is the
    // program's, not that the program's own buffer is long enough.
    uint8_t* out = program_bytes(a[0] + at, uint32_t(text.size()) + 1, true);
    if (!out)
        return 0;
    std::memmove(out, text.data(), text.size() + 1);
    return a[0];
}

uint32_t string_copy(uint32_t const* a)
{
    return copy_string(a, false);
}

uint32_t string_append(uint32_t const* a)
{
    return copy_string(a, true);
}

uint32_t compare_strings(uint32_t const* a, bool ignore_case)
{
    std::string first, second;
    program_text(a[0], TEXT_LIMIT, first);
    program_text(a[1], TEXT_LIMIT, second);
    // Letters compare by their place in the alphabet first; of two texts
    // that differ only in case, the one with the small letter first comes
    // before (the order the system's own comparison gives).
    int r = strcasecmp(first.c_str(), second.c_str());
    // Equal apart from case implies equal length, so i stays inside both texts. "ab" against "aB"
    // differs at i = 1, where the first has the small letter, and gives -1.
    if (r == 0 && !ignore_case) {
        for (size_t i = 0; i < first.size() && r == 0; ++i) {
            if (first[i] != second[i])
                r = std::islower(uint8_t(first[i])) ? -1 : 1;
        }
    }
    // Brings strcasecmp's result, of which only the sign is defined, to -1, 0 or 1; -1 reaches the
    // program as &FFFFFFFF.
    return uint32_t(r < 0 ? -1 : r > 0 ? 1 : 0);
}

uint32_t string_compare(uint32_t const* a)
{
    return compare_strings(a, false);
}

uint32_t string_compare_caseless(uint32_t const* a)
{
    return compare_strings(a, true);
}

// ---- the environment and files ----------------------------------------------

uint32_t get_current_directory(uint32_t const* a)
{
    std::error_code failed;
    std::string path = std::filesystem::current_path(failed).string();
    if (failed)
        return fail(ERROR_ACCESS_DENIED);
    // Too small a buffer is not an error: the result is the size needed with the 0, otherwise the
    // length without it. For "/home/user" a size of 10 returns 11, and a size of 11 returns 10.
    if (path.size() + 1 > a[0])
        return uint32_t(path.size()) + 1;
    uint32_t n = copy_text_out(path, a[1], a[0]);
    // The size was checked above and the path is not empty, so 0 here can only mean a bad buffer.
    return n ? n : fail(ERROR_NOACCESS);
}

uint32_t set_current_directory(uint32_t const* a)
{
    std::string path;
    if (!program_text(a[0], MAX_PATH, path))
        return fail(ERROR_INVALID_PARAMETER);
    return chdir(path.c_str()) == 0 ? 1 : fail(errno_error());
}

uint32_t get_temp_path(uint32_t const* a)
{
    char const* directory = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps path.back() valid on the next line.
    std::string path = directory && *directory ? directory : "/tmp";
    if (path.back() != '/')
        path += '/';
    if (path.size() + 1 > a[0])
        return uint32_t(path.size()) + 1;
    uint32_t n = copy_text_out(path, a[1], a[0]);
    return n ? n : fail(ERROR_NOACCESS);
}

// Arguments are name, buffer, buffer size. The size rule is that of get_current_directory.
uint32_t get_environment_variable(uint32_t const* a)
{
    std::string name;
    if (!program_text(a[0], 32767, name))
        return fail(ERROR_INVALID_PARAMETER);
    char const* value = std::getenv(name.c_str());
    if (!value)
        return fail(ERROR_ENVVAR_NOT_FOUND);
    std::string text = value;
    if (text.size() + 1 > a[2])
        return uint32_t(text.size()) + 1;
    uint32_t n = copy_text_out(text, a[1], a[2]);
    // A variable that is set but empty rightly has length 0, so 0 is a failure only when there was
    // text to copy.
    return n || text.empty() ? n : fail(ERROR_NOACCESS);
}

uint32_t copy_file(uint32_t const* a)
{
    std::string from, to;
    if (!program_text(a[0], MAX_PATH, from) || !program_text(a[1], MAX_PATH, to))
        return fail(ERROR_INVALID_PARAMETER);
    std::error_code failed;
    // The third argument, when not 0, forbids replacing an existing file.
    auto options = a[2] ? std::filesystem::copy_options::none : std::filesystem::copy_options::overwrite_existing;
    // Tested separately so that the program gets the "file exists" code; an error from copy_file
    // itself is reported as access denied. It comes before the test of the source, so an existing
    // target is reported even when the source is missing.
    if (a[2] && std::filesystem::exists(to, failed))
        return fail(ERROR_FILE_EXISTS);
    // Directories and other things that are not regular files are reported as not found too.
    if (!std::filesystem::is_regular_file(from, failed))
        return fail(ERROR_FILE_NOT_FOUND);
    std::filesystem::copy_file(from, to, options, failed);
    return failed ? fail(ERROR_ACCESS_DENIED) : 1;
}

uint32_t delete_file(uint32_t const* a)
{
    std::string path;
    if (!program_text(a[0], MAX_PATH, path))
        return fail(ERROR_INVALID_PARAMETER);
    struct stat s;
    // stat follows links, so a link to a directory is refused as well, although unlink could
    // remove it.
    if (stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    return unlink(path.c_str()) == 0 ? 1 : fail(errno_error());
}

uint32_t move_file(uint32_t const* a)
{
    std::string from, to;
    if (!program_text(a[0], MAX_PATH, from) || !program_text(a[1], MAX_PATH, to))
        return fail(ERROR_INVALID_PARAMETER);
    // Moving never replaces a file that is there.
    if (access(to.c_str(), F_OK) == 0)
        return fail(ERROR_ALREADY_EXISTS);
    // rename would silently replace an existing file, hence the test before it.
    return rename(from.c_str(), to.c_str()) == 0 ? 1 : fail(errno_error());
}

uint32_t create_directory(uint32_t const* a)
{
    std::string path;
    if (!program_text(a[0], MAX_PATH, path))
        return fail(ERROR_INVALID_PARAMETER);
    // For mkdir ENOENT means that a parent directory is missing, which is "path not found" and not
    // the "file not found" of errno_error. The second argument is ignored.
    return mkdir(path.c_str(), 0777) == 0 ? 1 : fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errno_error());
}

uint32_t get_file_attributes(uint32_t const* a)
{
    std::string path;
    if (!program_text(a[0], MAX_PATH, path))
        return fail(ERROR_INVALID_PARAMETER, INVALID_FILE_ATTRIBUTES);
    struct stat s;
    if (stat(path.c_str(), &s) != 0)
        return fail(errno_error(), INVALID_FILE_ATTRIBUTES);
    constexpr uint32_t READ_ONLY = 0x01, DIRECTORY = 0x10, NORMAL = 0x80;
    // A writable directory gives &10, a read-only one &11, a read-only file &01. NORMAL stands
    // alone, for when no other bit is set.
    uint32_t attributes = S_ISDIR(s.st_mode) ? DIRECTORY : 0;
    if (access(path.c_str(), W_OK) != 0)
        attributes |= READ_ONLY;
    return attributes ? attributes : NORMAL;
}

// Nothing is loaded and no use count is kept: the handle is the same one get_module_handle gives.
uint32_t load_library(uint32_t const* a)
{
    return module_by_name(a[0]);
}

// The number is how many argument words the function takes, counting those it ignores, and must
// cover the highest a[] it reads. It also sets how much a machine code caller's stack is cleared
// by: 3 words for CopyFileA are 12 bytes.
constexpr Compatibility s_functions[] = {
    { "CopyFileA", 3, copy_file },
    { "CreateDirectoryA", 2, create_directory },
    { "DeleteFileA", 1, delete_file },
    { "GetCurrentDirectoryA", 2, get_current_directory },
    { "GetEnvironmentVariableA", 3, get_environment_variable },
    { "GetFileAttributesA", 1, get_file_attributes },
    { "GetLastError", 0, get_last_error },
    { "GetLocalTime", 1, get_local_time },
    { "GetModuleHandleA", 1, get_module_handle },
    { "GetProcAddress", 2, get_proc_address },
    { "GetProcessHeap", 0, get_process_heap },
    { "GetSystemTime", 1, get_system_time },
    { "GetTempPathA", 2, get_temp_path },
    { "GetTickCount", 0, get_tick_count },
    { "GlobalAlloc", 2, global_alloc },
    { "GlobalFree", 1, global_free },
    { "GlobalLock", 1, global_lock },
    { "GlobalUnlock", 1, global_unlock },
    { "HeapAlloc", 3, heap_alloc },
    { "HeapFree", 3, heap_free },
    { "LoadLibraryA", 1, load_library },
    { "MoveFileA", 2, move_file },
    { "QueryPerformanceCounter", 1, query_performance_counter },
    { "QueryPerformanceFrequency", 1, query_performance_frequency },
    { "RtlMoveMemory", 3, move_memory },
    { "RtlZeroMemory", 2, zero_memory },
    { "SetCurrentDirectoryA", 1, set_current_directory },
    { "SetLastError", 1, set_last_error },
    { "Sleep", 1, sleep_ms },
    { "lstrcatA", 2, string_append },
    { "lstrcmpA", 2, string_compare },
    { "lstrcmpiA", 2, string_compare_caseless },
    { "lstrcpyA", 2, string_copy },
    { "lstrlenA", 1, string_length },
};

}

// The extern declaration in the header gives this constant external linkage; without it the name
// would be private to this file.
CompatibilityModule const g_kernel32 { "KERNEL32", s_functions, uint32_t(std::size(s_functions)) };

}
