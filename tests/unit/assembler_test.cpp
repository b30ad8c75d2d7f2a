// The assembler's CALL with a string: the call goes to the address the
// system calls give for the name, relative to the instruction's own, so
// the bytes depend on where the engine's entries lie and only a test that
// can ask for that address checks them. An unknown name is "No such system
// call".

#include "tests/unit/check.h"

#include "assembler/assembler.h"
#include "assembler/encoder.h"
#include "core/errors.h"
#include "core/memory.h"
#include "host/keyboard.h"
#include "host/window.h"
#include "program/tokeniser.h"
#include "system/syscalls.h"
#include "values/variables.h"

#include <cstring>
#include <string>

namespace zub {

// The window and keyboard are not part of these tests; weak stand-ins keep
// the test linkable on its own.
[[gnu::weak]] uint8_t wait_key() { return 27; }
[[gnu::weak]] std::optional<uint8_t> wait_key_for(int32_t) { return std::nullopt; }
[[gnu::weak]] uint32_t request_commit(uint32_t top) { return commit_interpreter_memory(top); }

}

using namespace zub;

namespace {

uint8_t* s_code = nullptr;

void fresh_memory()
{
    static bool reserved = false;
    if (!reserved) {
        char const* message = nullptr;
        reserved = reserve_interpreter_memory(&message);
    }
    std::memset(g_variable_block, 0, vb::CLEARED_END);
    uint32_t base = g_memory.base;
    set_vb_word(vb::PRINT_FORMAT, 0x90A);
    g_variable_block[vb::OPTIONS] = OPTIONS_AT_START;
    set_vb_word(vb::PAGE, base + WORKSPACE_SIZE);
    set_vb_word(vb::TOP, base + WORKSPACE_SIZE + 3);
    set_vb_word(vb::HIMEM, g_memory.committed_top - 4);
    g_stack_pointer = g_memory.committed_top - 4;
    initialise_system_variables();
    clear_variables();
    s_code = reinterpret_cast<uint8_t*>(uintptr_t(base + WORKSPACE_SIZE + 8192));
    std::memset(s_code, 0, 64);
    set_vb_word(vb::STATIC_A + 4 * ('P' - 'A'), uint32_t(uintptr_t(s_code)));
}

// Assembles the block body [source] (ending in "]") into s_code; returns the
// error number raised, or -1.
int assemble(std::string const& source)
{
    uint8_t* area = reinterpret_cast<uint8_t*>(uintptr_t(vb_word(vb::PAGE))) + 4096;
    std::string line = source + "\r";
    uint8_t in[256];
    std::memcpy(in, line.data(), line.size());
    size_t length = tokenise(in, area, TokeniseMode::Statement, false);
    area[length] = 13;
    uint8_t const* p = area;
    try {
        assemble_block(p);
    } catch (BasicError const& e) {
        return e.number;
    }
    return -1;
}

}

TEST(call_with_a_name_calls_the_resolved_address)
{
    fresh_memory();
    uint8_t const name[] = "Sleep";
    uint32_t target = resolve_system_call(StringRef { name, 5 });
    CHECK(target != 0);
    CHECK_EQ(assemble("OPT 2:CALL \"Sleep\":]"), -1);
    uint32_t displacement = target - (uint32_t(uintptr_t(s_code)) + 5);
    uint8_t expected[5] = { 0xE8 };
    std::memcpy(expected + 1, &displacement, 4);
    CHECK(std::memcmp(s_code, expected, 5) == 0);
    CHECK_EQ(vb_word(vb::STATIC_A + 4 * ('P' - 'A')), uint32_t(uintptr_t(s_code)) + 5);
}

TEST(unknown_names_are_no_system_call)
{
    fresh_memory();
    CHECK_EQ(assemble("OPT 2:CALL \"NoFunctionHasThisName\":]"), 51);
    CHECK_EQ(assemble("OPT 2:JMP \"Sleep\":]"), 6);
}

ZUB_TEST_MAIN
