#pragma once
// Interpreter memory and the variable block.
//
// Interpreter memory is one 256 MB range of address space (read, write,
// execute) of which the first 1 MB is committed at start. From its start
// (base): the 6 KB workspace of fixed buffers, then PAGE and the program,
// the heap from LOMEM, the BASIC stack growing down from HIMEM, installed
// libraries above HIMEM.
//
// The variable block is the 1 KB record of interpreter state. Programs reach
// byte n of it with indirection addresses 0 to 1023, so every field sits at a
// fixed offset; all code reads and writes it through the names below.

#include "core/address_space.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace zub {

constexpr uint32_t RESERVED_SIZE = 256u << 20;
constexpr uint32_t INITIAL_COMMIT = 1u << 20;
constexpr uint32_t WORKSPACE_SIZE = 6144;
// An image this long or longer does not fit below the committed top.
constexpr uint32_t MAX_IMAGE_SIZE = INITIAL_COMMIT - WORKSPACE_SIZE;

// Workspace buffers, as offsets from base.
namespace workspace {
constexpr uint32_t ACCUMULATOR = 0;      // string accumulator, 256 bytes
constexpr uint32_t INPUT = 256;          // input buffer, 256 bytes
constexpr uint32_t FILE_NAME = 512;      // file-name buffer, 256 bytes
constexpr uint32_t FUNCTION_KEYS = 768;  // function-key strings, 256 bytes
constexpr uint32_t KEY_QUEUE = 1024;     // keyboard ring, 256 bytes
constexpr uint32_t EVENT_QUEUE = 1280;   // 16 records of 16 bytes
constexpr uint32_t ENVELOPES = 1536;     // 512 bytes
constexpr uint32_t CHANNEL_BUFFERS = 2048; // 2048 bytes
constexpr uint32_t USER_CHARACTERS = 4096; // 2048 bytes
}

// Variable block offsets.
namespace vb {
constexpr uint32_t PRINT_FORMAT = 0;     // @%
constexpr uint32_t STATIC_A = 4;         // A% .. Z%, 4 bytes each
constexpr uint32_t LIST_HEADS = 108;     // 54 heads: A-Z, _, `, a-z
constexpr uint32_t FN_HEAD = 324;
constexpr uint32_t PROC_HEAD = 328;
constexpr uint32_t ACCUMULATOR = 332;    // address of the string accumulator
constexpr uint32_t INPUT_BUFFER = 336;   // address of the input buffer
constexpr uint32_t PAGE = 340;
constexpr uint32_t TOP = 344;
constexpr uint32_t LOMEM = 348;
constexpr uint32_t FREE = 352;           // first free byte of the heap
constexpr uint32_t HIMEM = 356;
constexpr uint32_t LIBRARY = 360;        // library area start, 0 when none
constexpr uint32_t ERROR_MESSAGE = 364;  // text REPORT prints, 0-terminated
constexpr uint32_t ERROR_LOCAL = 368;    // ON ERROR LOCAL level
constexpr uint32_t ERROR_HANDLER = 372;  // ON ERROR text, 0 when off
constexpr uint32_t DATA_POINTER = 376;
constexpr uint32_t COUNT = 380;
constexpr uint32_t CURRENT = 384;        // current statement
constexpr uint32_t ON_TIME = 388;
constexpr uint32_t ON_CLOSE = 392;
constexpr uint32_t ON_MOVE = 396;
constexpr uint32_t ON_SYS = 400;
constexpr uint32_t ON_MOUSE = 404;
constexpr uint32_t ERL = 408;            // 2 bytes
constexpr uint32_t TRACE = 410;          // 2 bytes, 0 when off
constexpr uint32_t SEED = 412;           // 5 bytes
constexpr uint32_t WIDTH = 417;          // 1 byte, 0 when off
constexpr uint32_t ERR = 418;            // 1 byte
constexpr uint32_t OPTIONS = 419;        // bit 3 lower case, bits 4-6 OPT
constexpr uint32_t FILE_NAME_BUFFER = 420;
constexpr uint32_t FUNCTION_KEYS = 424;
constexpr uint32_t KEY_QUEUE = 428;
constexpr uint32_t EVENT_QUEUE = 432;
constexpr uint32_t REPLAY_POINTER = 436; // next function-key character
constexpr uint32_t CHANNEL_TABLE = 447;  // array descriptor of @hfile%(
constexpr uint32_t TIME_OFFSET = 544;
constexpr uint32_t VDU = 576;            // the 76-byte VDU variable block
constexpr uint32_t KEY_WRITE = 779;      // keyboard queue write index
constexpr uint32_t KEY_READ = 780;       // keyboard queue read index
constexpr uint32_t EVENT_WRITE = 781;
constexpr uint32_t EVENT_READ = 782;
constexpr uint32_t REPLAY_COUNT = 783;   // function-key characters to come
constexpr uint32_t CLEARED_END = 784;    // interpreter start zeroes 0..783
constexpr uint32_t SYSTEM_VARIABLES = 824;
constexpr uint32_t HOST_FLAGS = 1019;
constexpr uint32_t NATIVE_STACK = 1020;
constexpr uint32_t SIZE = 1024;
}

constexpr uint8_t OPTION_LOWER_CASE = 0x08;
constexpr uint8_t OPTIONS_AT_START = 0x37;

// Host flag bits, shared by the two threads: the main thread sets them with
// atomic OR, the interpreter clears them with atomic AND.
namespace host_flag {
constexpr uint8_t QUIT = 0x01;
constexpr uint8_t FLASH = 0x10;
constexpr uint8_t EVENTS = 0x20;
constexpr uint8_t ESCAPE_DISABLED = 0x40;
constexpr uint8_t ESCAPE = 0x80;
}

// The variable block itself, alone on its page (the bytes after the block
// are never used) so that the page can be handed to an emulated processor
// without the engine's other data.
constexpr uint32_t VARIABLE_PAGE_SIZE = 4096;
alignas(VARIABLE_PAGE_SIZE) extern uint8_t g_variable_block[VARIABLE_PAGE_SIZE];

// The 4-byte little-endian word at [p], which need not be aligned.
inline uint32_t load32(uint8_t const* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// The 8-byte little-endian word at [p], which need not be aligned.
inline uint64_t load64(uint8_t const* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Process-wide values of the interpreter memory, set at start-up.
struct InterpreterMemory {
    uint32_t base = 0;
    std::atomic<uint32_t> committed_top { 0 };
    bool lower_case = false; // the lower-case flag of the program trailer
};
extern InterpreterMemory g_memory;

// Whether facts about program text may be remembered at all: the text
// slots, the expression chain and IF condition records, the call sites and
// the false-IF block ends are all made only for text that is_remembered_text
// accepts. Off (ZUBRUN_NO_CACHE=1 in the environment) no record is ever made,
// so every statement takes the general path; a record is right only when
// nothing can tell it is there, and the tests run both ways.
extern bool g_remember_text;

// True when [p] lies in program or library text, the only text whose facts
// are remembered by text address, as the text slots are: the program runs
// from PAGE (above the workspace) to TOP, installed libraries lie from HIMEM
// to the end of the interpreter memory. Text elsewhere (EVAL's, tokenised on
// the BASIC stack, or a line typed into the workspace) changes all the time.
inline bool is_remembered_text(uint8_t const* p)
{
    if (!g_remember_text) [[unlikely]]
        return false;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = g_memory.base;
    uint32_t top, himem;
    std::memcpy(&top, g_variable_block + vb::TOP, 4);
    std::memcpy(&himem, g_variable_block + vb::HIMEM, 4);
    return (a - (base + WORKSPACE_SIZE) < top - (base + WORKSPACE_SIZE))
        || (a >= himem && a - base < RESERVED_SIZE);
}

// The BASIC stack pointer: the lowest used byte of the BASIC stack, which
// grows down from HIMEM. Interpreter thread only.
extern uint32_t g_stack_pointer;

[[noreturn, gnu::cold]] void raise_address_out_of_range();

// The room rule: the heap's free pointer plus 1024 must stay below the stack
// pointer (without wrapping), else error 0 "No room". Raises for the free
// pointer [free] that failed room_below: "Address out of range" when it
// lies below the workspace's end, else "No room".
[[noreturn, gnu::cold]] void raise_no_room(uint32_t free);

// The bytes the room rule keeps between the heap and the stack.
constexpr uint32_t ROOM_MARGIN = 1024;

// The room rule for a heap ending at [free] and a stack at [limit].
[[gnu::always_inline]] inline bool has_room(uint32_t free, uint32_t limit)
{
    return free + ROOM_MARGIN < limit && free + ROOM_MARGIN > free;
}

// Returns the 32-bit field at [offset] of the variable block.
inline uint32_t vb_word(uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, g_variable_block + offset, 4);
    return value;
}

// Sets the 32-bit field at [offset] of the variable block to [value].
inline void set_vb_word(uint32_t offset, uint32_t value)
{
    std::memcpy(g_variable_block + offset, &value, 4);
}

inline uint16_t vb_half(uint32_t offset)
{
    uint16_t value;
    std::memcpy(&value, g_variable_block + offset, 2);
    return value;
}

inline void set_vb_half(uint32_t offset, uint16_t value)
{
    std::memcpy(g_variable_block + offset, &value, 2);
}

// Records [p] as the current statement: the address error reports and ERL
// refer to.
inline void set_current_statement(uint8_t const* p)
{
    set_vb_word(vb::CURRENT, uint32_t(reinterpret_cast<uintptr_t>(p)));
}

// True when the free pointer [free] lies from the workspace's end up to
// ROOM_MARGIN bytes below [limit]. The program can write the free pointer, and a
// heap or stack reaching below the workspace's end would reach memory that
// is not the program's; one test covers both rules: below the workspace's
// end, the distance from it wraps to 2^31 or more.
[[gnu::always_inline]] inline bool room_below(uint32_t free, uint32_t limit)
{
    uint32_t floor = g_memory.base + WORKSPACE_SIZE;
    return uint64_t(uint32_t(free - floor)) + floor + ROOM_MARGIN < limit;
}

// The room rule alone, as every factor checks it.
inline void check_room()
{
    uint32_t free = vb_word(vb::FREE);
    if (has_room(free, g_stack_pointer)) [[likely]]
        return;
    raise_no_room(free);
}

// The room rule and the free pointer's place, checked before a frame is
// pushed on the BASIC stack.
inline void check_frame_room()
{
    uint32_t free = vb_word(vb::FREE);
    if (room_below(free, g_stack_pointer)) [[likely]]
        return;
    raise_no_room(free);
}

// The free pointer, where the next heap block goes: one that lies below
// the workspace's end or outside the committed memory raises "Address out
// of range". How close it may come to the stack is the room check's.
inline uint32_t checked_free_pointer()
{
    uint32_t floor = g_memory.base + WORKSPACE_SIZE;
    uint32_t free = vb_word(vb::FREE);
    if (free - floor >= g_memory.committed_top.load(std::memory_order_relaxed) - floor) [[unlikely]]
        raise_address_out_of_range();
    return free;
}

// Turns a program address into a pointer: 0 to 1023 are the variable block,
// everything else is a machine address (range checks are the caller's).
inline uint8_t* address_of(uint32_t address)
{
    if (address < vb::SIZE)
        return g_variable_block + address;
    return host_pointer(address);
}

// Returns the program address of the machine pointer [p].
inline uint32_t address_value(void const* p)
{
    return program_address(p);
}

inline uint8_t host_flags()
{
    return __atomic_load_n(&g_variable_block[vb::HOST_FLAGS], __ATOMIC_ACQUIRE);
}

// Sets [bits] of the host flags (main thread).
inline void set_host_flags(uint8_t bits)
{
    __atomic_fetch_or(&g_variable_block[vb::HOST_FLAGS], bits, __ATOMIC_ACQ_REL);
}

// Clears [bits] of the host flags.
inline void clear_host_flags(uint8_t bits)
{
    __atomic_fetch_and(&g_variable_block[vb::HOST_FLAGS], uint8_t(~bits), __ATOMIC_ACQ_REL);
}

// True when [size] bytes at [p] may be read, or read and written with
// [write]: they lie in the variable block, in the committed interpreter
// memory or in one range added to the program-visible address space. No
// byte elsewhere is ever touched for a program.
bool memory_accessible(uint8_t const* p, uint32_t size, bool write);

// How many bytes from [p] on, at most [want], may be read: 0 when [p] itself
// may not.
uint32_t readable_extent(uint8_t const* p, uint32_t want);

// Where a walk over text or records from [p] must stop: the end of the
// program-visible range holding [p] ([p] itself when it cannot be read).
inline uint8_t const* readable_end(uint8_t const* p)
{
    return p + readable_extent(p, UINT32_MAX);
}

uint8_t* followed_pointer_slow(uint32_t address, uint32_t size);

// followed_pointer's test without the raise, for code that must not raise
// (the error routine): the pointer, or null when it may not be followed.
uint8_t* followable_pointer(uint32_t address, uint32_t size);

// Returns the host pointer of the [size] bytes (at most 1024) at the
// program address [address], a pointer the engine read from memory a
// program can write (a list link, a handler, the DATA pointer, PAGE, a
// descriptor) and is about to follow. The bytes must lie in the committed
// interpreter memory, where every pointer the engine itself stores lies, or
// in another program-visible range (addresses 0 to 1023 are the variable
// block, as for indirection); anything else raises "Address out of range"
// without being touched. The common case is one range test.
inline uint8_t* followed_pointer(uint32_t address, uint32_t size)
{
    uint32_t base = g_memory.base;
    uint32_t span = g_memory.committed_top.load(std::memory_order_relaxed) - base;
    if (address - base <= span - size) [[likely]]
        return host_pointer(address);
    return followed_pointer_slow(address, size);
}

// True when [entry], a list entry reached through a link read from memory
// a program can write, lies where the engine makes entries: in the heap,
// from LOMEM up to the free pointer, or in the variable block (the
// system-variable list). A link to anywhere else is not followed, so
// nothing is written through it.
inline bool list_entry_place(uint8_t const* entry)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(entry);
    uint32_t lomem = vb_word(vb::LOMEM);
    return a - lomem < vb_word(vb::FREE) - lomem
        || a - reinterpret_cast<uintptr_t>(g_variable_block) < vb::SIZE;
}

// The committed interpreter memory as its start and length, for fast paths
// that make followed_pointer's test on several addresses at once.
struct CommittedRange {
    uint32_t base;
    uint32_t span;

    // True when the [size] bytes at [address] lie in the range.
    [[gnu::always_inline]] bool holds(uint32_t address, uint64_t size) const
    {
        return uint64_t(address - base) + size <= span;
    }
};

[[gnu::always_inline]] inline CommittedRange committed_range()
{
    uint32_t base = g_memory.base;
    return { base, g_memory.committed_top.load(std::memory_order_relaxed) - base };
}

// Sets the error message address to [message], a 0-terminated text of the
// engine's own (a table message, the banner) or in program memory. The
// engine's own texts lie outside the program-visible ranges, so the last
// one set is remembered to tell it from an address a program wrote there.
void set_error_message(char const* message);

// Copies the text at the error message address, up to its 0 byte and at
// most 255 bytes, to [out] (256 bytes) with a 0 after it; returns its
// length. An address that is neither the message last set nor readable
// memory raises "Address out of range".
uint32_t copy_error_message(char* out);

// Reserves the 256 MB range below 2 GiB and commits its first 1 MB. Returns false, with
// [message] set to the text to show, when either step fails.
bool reserve_interpreter_memory(char const** message);

// Commits the interpreter memory from base up to [top]. Returns the new
// committed top, or 0 when [top] lies outside the reservation or the commit
// fails. Main thread only (the commit request).
uint32_t commit_interpreter_memory(uint32_t top);

// Releases the whole range.
void release_interpreter_memory();

}
