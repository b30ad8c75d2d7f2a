// Machine code calling the engine's routines through their service entries,
// which programs reach only through the assembler: the stdcall convention,
// an error raised inside a routine, and code a routine wrote over.

#include "tests/unit/check.h"

#include "core/errors.h"
#include "core/memory.h"
#include "system/machine.h"
#include "system/syscalls.h"
#include "values/evaluator.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/mman.h>

namespace zub {

[[gnu::weak]] uint32_t request_commit(uint32_t top) { return commit_interpreter_memory(top); }

}

using namespace zub;

namespace {

// A fresh place for code in the interpreter memory.
uint8_t* code_area()
{
    static bool reserved = false;
    if (!reserved) {
        char const* message = nullptr;
        reserved = reserve_interpreter_memory(&message);
    }
    static uint32_t offset = 0x10000;
    offset += 0x1000;
    return host_pointer(g_memory.base + offset);
}

void put(uint8_t*& p, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        *p++ = b;
}

void put_word(uint8_t*& p, uint32_t w)
{
    std::memcpy(p, &w, 4);
    p += 4;
}

uint32_t entry(char const* name)
{
    return resolve_system_call(StringRef { reinterpret_cast<uint8_t const*>(name), uint32_t(std::strlen(name)) });
}

uint32_t run(uint8_t* code)
{
    note_program_write(code, 0x1000);
    return run_machine_code(program_address(code), MachineRegisters {}, StackFrame::Call);
}

}

TEST(names_resolve_to_entries)
{
    CHECK(entry("oswrch") != 0);
    CHECK_EQ(entry("MessageBox"), entry("MessageBoxA"));
    CHECK_EQ(entry("lstrlenAA"), 0u);
    CHECK_EQ(entry("GetTickCountA"), 0u);
    CHECK_EQ(entry("Oswrch"), 0u);
    CHECK(service_entry_index(entry("Sleep")) >= 0);
    CHECK_EQ(service_entry_index(entry("Sleep") + 1), -1);
}

TEST(stdcall_from_machine_code)
{
    uint8_t* code = code_area();
    uint8_t* text = code + 0x800;
    std::memcpy(text, "seven..", 8);
    uint8_t* p = code;
    // PUSH text : MOV EAX,lstrlenA : CALL EAX : RET; the call must remove
    // its argument, or the RET finds it instead of the return address.
    put(p, { 0x68 });
    put_word(p, program_address(text));
    put(p, { 0xB8 });
    put_word(p, entry("lstrlenA"));
    put(p, { 0xFF, 0xD0, 0xC3 });
    CHECK_EQ(run(code), 7u);
}

TEST(error_inside_a_routine)
{
    uint8_t* code = code_area();
    uint8_t* p = code;
    // MOV EBX,5 : MOV EAX,osbget : CALL EAX : RET, with no channel open.
    put(p, { 0xBB });
    put_word(p, 5);
    put(p, { 0xB8 });
    put_word(p, entry("osbget"));
    put(p, { 0xFF, 0xD0, 0xC3 });
    int number = -1;
    try {
        run(code);
    } catch (BasicError const& e) {
        number = e.number;
    }
    CHECK_EQ(number, 222);
    // The processor runs on afterwards.
    p = code;
    put(p, { 0xB8 });
    put_word(p, 99);
    put(p, { 0xC3 });
    CHECK_EQ(run(code), 99u);
}

TEST(routine_writes_over_translated_code)
{
    uint8_t* code = code_area();
    uint8_t* routine = code + 0x40;
    uint8_t* replacement = code + 0x80;
    uint8_t* p = routine;
    put(p, { 0xB8, 1, 0, 0, 0, 0xC3 }); // MOV EAX,1 : RET
    p = replacement;
    put(p, { 0xB8, 2, 0, 0, 0, 0xC3 }); // MOV EAX,2 : RET
    p = code;
    // CALL routine (translated, 1), RtlMoveMemory(routine, replacement, 6),
    // CALL routine again: 2.
    put(p, { 0xE8 });
    put_word(p, uint32_t(routine - (p + 4)));
    put(p, { 0x6A, 6, 0x68 });
    put_word(p, program_address(replacement));
    put(p, { 0x68 });
    put_word(p, program_address(routine));
    put(p, { 0xB8 });
    put_word(p, entry("RtlMoveMemory"));
    put(p, { 0xFF, 0xD0, 0xE8 });
    put_word(p, uint32_t(routine - (p + 4)));
    put(p, { 0xC3 });
    CHECK_EQ(run(code), 2u);
}

TEST(read_only_range)
{
    // A range added after the processor was made is mapped before the next
    // run, read-only as it was added.
    uint8_t* page = static_cast<uint8_t*>(reserve_low_address_space(4096, 4096));
    CHECK(page != nullptr);
    mprotect(page, 4096, PROT_READ | PROT_WRITE);
    page[16] = 42;
    mprotect(page, 4096, PROT_READ);
    CHECK(add_program_range(page, 4096, RangeAccess::ReadOnly));
    uint8_t* code = code_area();
    uint8_t* p = code;
    put(p, { 0xA1 }); // MOV EAX,[page+16] : RET
    put_word(p, program_address(page + 16));
    put(p, { 0xC3 });
    CHECK_EQ(run(code), 42u);
    p = code;
    put(p, { 0xA3 }); // MOV [page+16],EAX : RET
    put_word(p, program_address(page + 16));
    put(p, { 0xC3 });
    std::string message;
    try {
        run(code);
    } catch (BasicError const& e) {
        message = std::to_string(e.number) + " " + e.message;
    }
    CHECK_EQ(message, "8 Machine code wrote to read-only memory at &" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", program_address(page + 16));
        return std::string(hex);
    }());
    CHECK_EQ(page[16], 42);
    remove_program_range(page);
    p = code;
    put(p, { 0xA1 });
    put_word(p, program_address(page + 16));
    put(p, { 0xC3 });
    int number = -1;
    try {
        run(code);
    } catch (BasicError const& e) {
        number = e.number;
    }
    CHECK_EQ(number, 8);
}

ZUB_TEST_MAIN
