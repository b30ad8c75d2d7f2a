#include "system/syscalls.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "system/machine.h"
#include "system/os_routines.h"
#include "system/time.h"
#include "values/variables.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace zub {

namespace {

// The compatibility functions: what programs commonly ask the system for,
// provided by the engine itself. Each takes its argument words and returns
// EAX; called by machine code, it removes its arguments from the stack.
using SystemFunction = uint32_t (*)(uint32_t const* a);

struct Compatibility {
    char const* name;
    uint8_t words;
    SystemFunction function;
};

// The 0-terminated text at [address], at most [limit] bytes of it: empty
// for a null address or one outside program memory, cut short at the end
// of the range it lies in.
StringRef text_at(uint32_t address, uint32_t limit)
{
    if (address == 0)
        return StringRef { nullptr, 0 };
    uint8_t const* p = host_pointer(address);
    uint32_t extent = readable_extent(p, limit);
    auto end = static_cast<uint8_t const*>(std::memchr(p, 0, extent));
    return StringRef { p, end ? uint32_t(end - p) : extent };
}

uint8_t* writable(uint32_t address, uint32_t size)
{
    uint8_t* p = host_pointer(address);
    if (size && !memory_accessible(p, size, true))
        raise(Error::AddressOutOfRange);
    note_program_write(p, size);
    return p;
}

uint32_t get_tick_count(uint32_t const*)
{
    return tick_count();
}

// Sleep(ms), waking for Escape and quit, which the next poll then takes.
uint32_t sleep_ms(uint32_t const* a)
{
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(a[0]);
    while (clock::now() < end) {
        if (poll_during_wait())
            break;
        auto left = end - clock::now();
        std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(10)));
    }
    return 0;
}

// lstrlenA(text): 0 for a null or unreadable address, as the system's own
// gives it.
uint32_t string_length(uint32_t const* a)
{
    uint8_t const* p = host_pointer(a[0]);
    uint32_t extent = readable_extent(p, UINT32_MAX);
    if (a[0] == 0 || extent == 0)
        return 0;
    auto end = static_cast<uint8_t const*>(std::memchr(p, 0, extent));
    return end ? uint32_t(end - p) : 0;
}

// RtlMoveMemory(destination, source, length): overlapping blocks allowed.
uint32_t move_memory(uint32_t const* a)
{
    uint8_t const* source = host_pointer(a[1]);
    if (a[2] && !memory_accessible(source, a[2], false))
        raise(Error::AddressOutOfRange);
    std::memmove(writable(a[0], a[2]), source, a[2]);
    return 0;
}

// RtlZeroMemory(destination, length).
uint32_t zero_memory(uint32_t const* a)
{
    std::memset(writable(a[0], a[1]), 0, a[1]);
    return 0;
}

// MessageBoxA(window, text, caption, type): the caption and the text go to
// standard error and the box's default button is the answer.
// FIXME: a real box in the window host.
uint32_t message_box(uint32_t const* a)
{
    StringRef text = text_at(a[1], 4096);
    StringRef caption = text_at(a[2], 256);
    std::fprintf(stderr, "%.*s: %.*s\n", int(caption.length), reinterpret_cast<char const*>(caption.text),
                 int(text.length), reinterpret_cast<char const*>(text.text));
    std::fflush(stderr);
    // The buttons of each box type, in order, by their result codes.
    static constexpr uint8_t buttons[7][3] = {
        { 1, 0, 0 }, { 1, 2, 0 }, { 3, 4, 5 }, { 6, 7, 2 }, { 6, 7, 0 }, { 4, 2, 0 }, { 2, 10, 11 },
    };
    uint32_t type = a[3] & 15;
    uint32_t button = (a[3] >> 8) & 15;
    if (type >= 7)
        type = 0;
    if (button >= 3 || buttons[type][button] == 0)
        button = 0;
    return buttons[type][button];
}

constexpr Compatibility s_functions[] = {
    { "GetTickCount", 0, get_tick_count },
    { "Sleep", 1, sleep_ms },
    { "lstrlenA", 1, string_length },
    { "RtlMoveMemory", 3, move_memory },
    { "RtlZeroMemory", 2, zero_memory },
    { "MessageBoxA", 4, message_box },
};

constexpr uint32_t FUNCTION_COUNT = sizeof s_functions / sizeof s_functions[0];

bool same_name(StringRef name, char const* text, bool append_a)
{
    size_t n = std::strlen(text);
    if (n != name.length + (append_a ? 1 : 0) || std::memcmp(name.text, text, name.length) != 0)
        return false;
    return !append_a || text[n - 1] == 'A';
}

int32_t find_function(StringRef name, bool append_a)
{
    for (uint32_t i = 0; i < FUNCTION_COUNT; ++i) {
        if (same_name(name, s_functions[i].name, append_a))
            return int32_t(i);
    }
    return -1;
}

// Copies [s] with a zero byte onto the BASIC stack; returns its address.
uint32_t stack_copy(StringRef s)
{
    g_stack_pointer -= (s.length + 4) & ~3u;
    check_room();
    uint8_t* copy = address_of(g_stack_pointer);
    note_program_write(copy, s.length + 1);
    std::memmove(copy, s.text, s.length);
    copy[s.length] = 0;
    return g_stack_pointer;
}

// Calls the function at [address] with the argument words [a].
uint32_t call_system_function(uint32_t address, uint32_t const* a)
{
    int32_t index = service_entry_index(address);
    if (index < 0) {
        MachineRegisters r;
        return run_machine_code(address, r, StackFrame::Stdcall, a);
    }
    if (uint32_t(index) < OS_ROUTINE_COUNT) {
        MachineRegisters r;
        os_routine_arguments(OsRoutine(index), r, a);
        run_os_routine(OsRoutine(index), r);
        return r.eax;
    }
    return s_functions[index - OS_ROUTINE_COUNT].function(a);
}

}

uint32_t service_count()
{
    return OS_ROUTINE_COUNT + FUNCTION_COUNT;
}

uint32_t service_argument_words(uint32_t index)
{
    return index < OS_ROUTINE_COUNT ? 0 : s_functions[index - OS_ROUTINE_COUNT].words;
}

void run_service(uint32_t index, MachineRegisters& registers, uint32_t const* arguments)
{
    if (index < OS_ROUTINE_COUNT)
        run_os_routine(OsRoutine(index), registers);
    else
        registers.eax = s_functions[index - OS_ROUTINE_COUNT].function(arguments);
}

uint32_t resolve_system_call(StringRef name)
{
    for (uint32_t i = 0; i < OS_ROUTINE_COUNT; ++i) {
        if (same_name(name, os_routine_name(i), false))
            return service_entry_address(i);
    }
    int32_t found = find_function(name, false);
    if (found < 0 && !(name.length && name.text[name.length - 1] == 'A'))
        found = find_function(name, true);
    return found < 0 ? 0 : service_entry_address(OS_ROUTINE_COUNT + uint32_t(found));
}

void exec_sys(uint8_t const*& p)
{
    uint32_t saved_stack = g_stack_pointer;
    Packed function = eval_expression_packed(p);
    uint32_t address;
    if (packed_is_string(function)) {
        address = resolve_system_call(packed_string(function));
        if (address == 0)
            raise(Error::NoSuchSystemCall);
    } else {
        address = uint32_t(integer_of(function));
        if (address < 65536)
            raise(Error::AddressOutOfRange);
    }

    // Slots beyond the arguments given hold zero.
    uint32_t arguments[SYSTEM_CALL_WORDS] {};
    uint32_t count = 0;
    for (;;) {
        skip_spaces(p);
        if (*p != ',' || count == SYSTEM_CALL_WORDS)
            break;
        ++p;
        Packed v = eval_expression_packed(p);
        arguments[count++] = packed_is_string(v) ? stack_copy(packed_string(v)) : uint32_t(integer_of(v));
    }

    uint32_t result = call_system_function(address, arguments);
    g_stack_pointer = saved_stack;

    skip_spaces(p);
    if (*p != uint8_t(Token::To))
        return;
    ++p;
    skip_spaces(p);
    Lvalue target = get_lvalue_or_create(p);
    if (is_string_kind(target.kind))
        raise(Error::TypeMismatch);
    store_packed(target, pack_integer(int32_t(result)));
}

}
