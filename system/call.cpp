#include "system/call.h"

#include "core/errors.h"
#include "core/memory.h"
#include "engine/stack.h"
#include "system/machine.h"
#include "system/os_routines.h"
#include "values/functions.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

// Addresses below this name no machine code; &FF00 up are the entry points.
constexpr uint32_t FIRST_CODE_ADDRESS = 65536;
constexpr uint32_t FIRST_ENTRY_POINT = 0xFF00;

// The most parameters the 256-byte input buffer holds.
constexpr uint32_t MAX_PARAMETERS = 51;

uint32_t static_integer(char name)
{
    return vb_word(vb::STATIC_A + 4 * uint32_t(name - 'A'));
}

// Calls the code at [address] as CALL and USR do: EAX to EDX from A% to
// D%, the flags from F%, EBP the parameter block (the input buffer), ESI
// &FFFFFFFE; a near or a far return. Returns EAX; for an entry point the
// EDX it leaves.
uint32_t call_address(uint32_t address)
{
    if (address < FIRST_CODE_ADDRESS) {
        if (address >= FIRST_ENTRY_POINT)
            return call_entry_point(address);
        raise(Error::AddressOutOfRange);
    }
    MachineRegisters r;
    r.eax = static_integer('A');
    r.ebx = static_integer('B');
    r.ecx = static_integer('C');
    r.edx = static_integer('D');
    r.eflags = static_integer('F');
    r.ebp = vb_word(vb::INPUT_BUFFER);
    r.esi = 0xFFFFFFFE;
    return run_machine_code(address, r, StackFrame::Call);
}

}

void exec_call(uint8_t const*& p)
{
    uint32_t address = uint32_t(eval_integer(p));
    // The parameter block in the input buffer: a count, then a kind byte and
    // a 4-byte address per parameter.
    uint8_t* block = followed_pointer(vb_word(vb::INPUT_BUFFER), 256);
    uint32_t count = 0;
    for (;;) {
        skip_spaces(p);
        if (*p != ',')
            break;
        ++p;
        skip_spaces(p);
        Lvalue lv = get_lvalue_or_create(p);
        if (count < MAX_PARAMETERS) {
            uint8_t* entry = block + 1 + 5 * count;
            entry[0] = lv.kind;
            uint32_t where = text_address(lv.address);
            std::memcpy(entry + 1, &where, 4);
            ++count;
        }
    }
    // The block is not noted as a program write: the workspace is the
    // engine's own scratch space, rewritten unnoted by every string
    // operation, and holds no code.
    block[0] = uint8_t(count);
    call_address(address);
}

Packed fn_usr(uint8_t const*& p)
{
    uint32_t address = uint32_t(eval_factor_integer(p));
    return pack_integer(int32_t(call_address(address)));
}

}
