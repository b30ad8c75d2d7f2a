#pragma once
// The os-routines: the engine's character output and input, its star
// commands and its channel bytes, in the register form machine code calls
// them by, and the entry-point addresses &FF00 to &FFFF of CALL and USR.

#include "system/machine.h"

#include <cstdint>

namespace zub {

// The os-routines in the order of their name table.
enum class OsRoutine : uint8_t { Osbget, Osbput, Osrdch, Osasci, Osnewl, Oswrch, Osword, Osbyte, Oscli, Count };

constexpr uint32_t OS_ROUTINE_COUNT = uint32_t(OsRoutine::Count);

// The name of os-routine [index] ("osbget" .. "oscli").
char const* os_routine_name(uint32_t index);

// Runs os-routine [routine] with its inputs in [registers] (EBX a channel,
// AL a character, EDX the address of a parameter block or of a command)
// and sets its outputs there (AL a byte read, EDX for osbyte).
void run_os_routine(OsRoutine routine, MachineRegisters& registers);

// Sets the inputs of [routine] from the arguments of a SYS call, in the
// order the routine lists them: osbget and osbput take the channel first,
// osbput then the byte; oswrch and osasci the character; osword and oscli
// the address (for oscli a command ended by CR or by a zero byte).
void os_routine_arguments(OsRoutine routine, MachineRegisters& registers, uint32_t const* arguments);

// CALL or USR with [address] from &FF00 to &FFFF: one of the seven entry
// points, called with AL the low byte of A% and EDX the low byte of X% plus
// 256 times the low 24 bits of Y%; any other address there raises "Address
// out of range". Returns EDX as the routine left it (USR's value).
uint32_t call_entry_point(uint32_t address);

}
