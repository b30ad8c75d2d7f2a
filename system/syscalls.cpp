/*
 * Runs the SYS statement and gives the compatibility modules' functions the addresses by which
 * programs call them. Os-routines and module functions share one numbering, os-routines first, and
 * each service entry address stands for one number. SYS resolves a name to such an address or
 * takes a numeric one, gathers the argument words, makes the call and may store the result.
 * run_service takes the same numbers, but works on registers and arguments its caller supplies.
 * program_bytes, program_text and copy_text_out turn program addresses into host memory and report
 * failure by their return values.
 */
#include "system/syscalls.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "system/compatibility.h"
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

// The modules searched for a name, in order. Those that provide nothing
// here are searched all the same, so they are there for GetModuleHandleA.
CompatibilityModule const s_comctl32 { "COMCTL32", nullptr, 0 };
CompatibilityModule const s_advapi32 { "ADVAPI32", nullptr, 0 };
CompatibilityModule const s_comdlg32 { "COMDLG32", nullptr, 0 };
CompatibilityModule const s_shell32 { "SHELL32", nullptr, 0 };

// The order sets both which module wins when a name occurs twice and how functions are numbered: a
// function added to one module shifts the numbers of all modules after it.
CompatibilityModule const* const s_modules[] = {
    &g_kernel32, &g_user32, &g_gdi32, &s_comctl32, &g_winmm, &s_advapi32, &s_comdlg32, &s_shell32,
};
constexpr uint32_t MODULE_COUNT = uint32_t(std::size(s_modules));

// The functions of all modules in one table, as the service entries number
// them after the os-routines.
struct FunctionTable {
    // Room for the functions of all modules together, so their total must stay within 256.
    Compatibility const* functions[256];
    // The number of functions in the modules before this one: if the first two hold 100 and 50,
    // first[2] is 150.
    uint32_t first[MODULE_COUNT];
    uint32_t count = 0;

    FunctionTable()
    {
        for (uint32_t m = 0; m < MODULE_COUNT; ++m) {
            first[m] = count;
            for (uint32_t i = 0; i < s_modules[m]->count; ++i)
                functions[count++] = &s_modules[m]->functions[i];
        }
    }
};

FunctionTable const& function_table()
{
    // Built on the first call and unchanged after it, so the pointers and numbers stay good for
    // the whole run.
    static FunctionTable const s_table;
    return s_table;
}

bool same_name(StringRef name, char const* text, bool append_a)
{
    size_t n = std::strlen(text);
    // The lengths are compared first, so memcmp stays inside both texts. With append_a,
    // "MessageBox" (10) can match "MessageBoxA" (11). Case matters.
    if (n != name.length + (append_a ? 1 : 0) || std::memcmp(name.text, text, name.length) != 0)
        return false;
    return !append_a || text[n - 1] == 'A';
}

// The index in the function table of [name] in module [module], or -1.
int32_t find_function(uint32_t module, StringRef name, bool append_a)
{
    FunctionTable const& table = function_table();
    for (uint32_t i = 0; i < s_modules[module]->count; ++i) {
        if (same_name(name, s_modules[module]->functions[i].name, append_a))
            return int32_t(table.first[module] + i);
    }
    return -1;
}

// Every module in order, then with "A" appended when the name does not end
// in a capital A; the last error is cleared after each module that lacks
// the name.
int32_t find_function(StringRef name)
{
    for (int pass = 0; pass < 2; ++pass) {
        bool append_a = pass == 1;
        if (append_a && name.length && name.text[name.length - 1] == 'A')
            break;
        for (uint32_t m = 0; m < MODULE_COUNT; ++m) {
            int32_t found = find_function(m, name, append_a);
            if (found >= 0)
                return found;
            g_last_error = 0;
        }
    }
    return -1;
}

// Copies [s] with a zero byte onto the BASIC stack; returns its address.
uint32_t stack_copy(StringRef s)
{
    // Rounds up to whole words and always leaves room for the zero byte: 3 characters take 4
    // bytes, 4 take 8. The room is checked before anything is written.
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
    // Not a service entry, so the address is taken as the program's own machine code and run with
    // the arguments in a stdcall frame.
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
    // Takes off the os-routines' share of the numbering, as the function table starts at 0.
    return function_table().functions[index - OS_ROUTINE_COUNT]->function(a);
}

}

CompatibilityModule const* const* compatibility_modules(uint32_t& count)
{
    count = MODULE_COUNT;
    return s_modules;
}

uint32_t module_function_address(uint32_t module, StringRef name)
{
    if (module >= MODULE_COUNT)
        return 0;
    // Wants the exact name: unlike SYS, a lookup in one module doesn't try again with "A" added.
    int32_t found = find_function(module, name, false);
    return found < 0 ? 0 : service_entry_address(OS_ROUTINE_COUNT + uint32_t(found));
}

uint8_t* program_bytes(uint32_t address, uint32_t size, bool write)
{
    if (address == 0)
        return nullptr;
    uint8_t* p = address_of(address);
    // With size 0 the memory isn't checked, so the pointer returned then says nothing about
    // whether it can be read.
    if (size && !memory_accessible(p, size, write))
        return nullptr;
    // Noted before the caller writes, so a caller that means to write must ask with write set.
    if (write)
        note_program_write(p, size);
    return p;
}

bool program_text(uint32_t address, uint32_t limit, std::string& out)
{
    out.clear();
    if (address == 0)
        return false;
    uint8_t const* p = address_of(address);
    // One byte more than the limit, for the zero: with limit 260, a text of 260 characters still
    // passes. Without a zero byte in reach the result is false and out stays empty.
    uint32_t extent = readable_extent(p, limit + 1);
    auto end = static_cast<uint8_t const*>(std::memchr(p, 0, extent));
    if (!end)
        return false;
    out.assign(reinterpret_cast<char const*>(p), size_t(end - p));
    return true;
}

uint32_t copy_text_out(std::string const& text, uint32_t address, uint32_t size)
{
    // Text that doesn't fit is not cut short; nothing is written and the size needed is returned.
    // "abc" with size 3 gives 4, with size 4 it is copied and gives 3, the length without the zero
    // byte.
    if (text.size() + 1 > size)
        return uint32_t(text.size()) + 1;
    uint8_t* out = program_bytes(address, uint32_t(text.size()) + 1, true);
    if (!out)
        return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return uint32_t(text.size());
}

uint32_t service_count()
{
    return OS_ROUTINE_COUNT + function_table().count;
}

uint32_t service_argument_words(uint32_t index)
{
    // Os-routines take their inputs in registers, so they have no argument words.
    return index < OS_ROUTINE_COUNT ? 0 : function_table().functions[index - OS_ROUTINE_COUNT]->words;
}

void run_service(uint32_t index, MachineRegisters& registers, uint32_t const* arguments)
{
    if (index < OS_ROUTINE_COUNT)
        run_os_routine(OsRoutine(index), registers);
    else
        registers.eax = function_table().functions[index - OS_ROUTINE_COUNT]->function(arguments);
}

uint32_t resolve_system_call(StringRef name)
{
    // Os-routines are searched first, so their names win over a module function of the same name.
    for (uint32_t i = 0; i < OS_ROUTINE_COUNT; ++i) {
        if (same_name(name, os_routine_name(i), false))
            return service_entry_address(i);
    }
    int32_t found = find_function(name);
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
        // Applies to numeric addresses only: 65535 raises the error, 65536 goes on to the call.
        if (address < 65536)
            raise(Error::AddressOutOfRange);
    }

    // Slots beyond the arguments given hold zero.
    uint32_t arguments[SYSTEM_CALL_WORDS] {};
    uint32_t count = 0;
    for (;;) {
        skip_spaces(p);
        // Once every slot is filled, a further comma is left unread at p.
        if (*p != ',' || count == SYSTEM_CALL_WORDS)
            break;
        ++p;
        Packed v = eval_expression_packed(p);
        arguments[count++] = packed_is_string(v) ? stack_copy(packed_string(v)) : uint32_t(integer_of(v));
    }

    uint32_t result = call_system_function(address, arguments);
    // Drops all the string copies at once, and only after the call, since the function reads them
    // through the addresses in its arguments.
    g_stack_pointer = saved_stack;

    skip_spaces(p);
    if (*p != uint8_t(Token::To))
        return;
    ++p;
    skip_spaces(p);
    // The variable is looked up after the call has run, so a TO clause with a string variable
    // raises its error when the function has already done its work.
    Lvalue target = get_lvalue_or_create(p);
    if (is_string_kind(target.kind))
        raise(Error::TypeMismatch);
    store_packed(target, pack_integer(int32_t(result)));
}

}
