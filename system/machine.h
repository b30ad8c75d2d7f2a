#pragma once
// The emulated IA-32 processor that runs machine code for CALL, USR and SYS.
//
// The engine is a 64-bit program, so 32-bit machine code runs on an
// emulated processor: 32-bit protected mode, flat segments, privilege
// level 3 so that privileged instructions fault. It sees the
// program-visible address space at the engine's own addresses and shares
// its bytes (the variable block, the committed interpreter memory, the
// ranges added with add_program_range, among them its 1 MB stack), plus
// one service page of its own: the descriptor table, the return into the
// engine and the entries of the engine routines that machine code calls.
// Everything else is unmapped, so a wild pointer stops the code with a
// BASIC error and never touches the engine.
//
// One processor serves the whole run; it is made on first use. A call is
// one run of the emulator. The emulator notices the code's own writes into
// translated code, not the engine's: before a run the translations of the
// bytes the engine wrote since the last one are dropped (g_written_pages).

#include <cstdint>

namespace zub {

// The registers machine code starts with.
struct MachineRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
    uint32_t esi = 0;
    uint32_t edi = 0;
    uint32_t ebp = 0;
    uint32_t eflags = 0x202;
};

// What the stack holds above the return address into the engine.
enum class StackFrame : uint8_t {
    Call,    // the code segment selector, then -1: a near or a far return
    Stdcall, // SYSTEM_CALL_WORDS argument words, the first one lowest
};

constexpr uint32_t SYSTEM_CALL_WORDS = 16;

// Runs the machine code at [address] with [registers], the stack holding
// [frame] (for Stdcall, the words at [arguments]). Returns EAX as the code
// left it. A fault in the code (unmapped or read-only memory, an illegal
// or privileged instruction, a division fault, an interrupt) raises a BASIC
// error naming it and its address; Escape or a quit request stops code
// that runs on and is raised as at a poll.
uint32_t run_machine_code(uint32_t address, MachineRegisters const& registers, StackFrame frame,
                          uint32_t const* arguments = nullptr);

// The address of service entry [index]: machine code that calls it runs the
// engine routine of that index (run_service) and returns.
uint32_t service_entry_address(uint32_t index);

// The index of the service entry at [address], or -1 when there is none.
int32_t service_entry_index(uint32_t address);

// The engine routines behind the service entries, defined with the system
// calls (system/syscalls.cpp): how many there are, how many argument words
// entry [index] removes from the stack as it returns (0 for a routine that
// takes registers), and the routine itself, given the registers (read and
// set) and its argument words.
uint32_t service_count();
uint32_t service_argument_words(uint32_t index);
void run_service(uint32_t index, MachineRegisters& registers, uint32_t const* arguments);

}
