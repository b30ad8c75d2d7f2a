/*
 * Carries out the os-routines on a set of registers, so that callers differ only in how they load
 * them. SYS arguments go through os_routine_arguments first, then run_os_routine does the work;
 * CALL and USR come in by call_entry_point, which picks the routine from an address and loads the
 * registers from static variables. Routines that take a block or a command check its memory before
 * using it and raise an error if it is out of reach.
 */
#include "system/os_routines.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "files/channels.h"
#include "files/star.h"
#include "screen/vdu.h"
#include "values/strings.h"

#include <cstring>

namespace zub {

namespace {

// Indexed by the value of OsRoutine, so the order here must stay that of the enumeration.
constexpr char const* s_names[OS_ROUTINE_COUNT] = {
    "osbget", "osbput", "osrdch", "osasci", "osnewl", "oswrch", "osword", "osbyte", "oscli",
};

uint8_t low_byte(uint32_t value)
{
    return uint8_t(value);
}

// osword: the 8 rows of the character whose code is the block's first
// byte, into the 8 bytes after it.
void read_definition(uint32_t block)
{
    uint8_t* p = host_pointer(block);
    // Nine bytes: the character code, which is read, and the 8 rows written after it.
    if (!memory_accessible(p, 9, true))
        raise(Error::AddressOutOfRange);
    uint8_t rows[8];
    read_character_definition(p[0], rows);
    note_program_write(p + 1, 8);
    std::memcpy(p + 1, rows, 8);
}

// oscli: the command at [address], ended by CR or a zero byte within 256
// bytes, copied with a CR into the string accumulator.
void run_command(uint32_t address)
{
    uint8_t const* p = host_pointer(address);
    uint32_t extent = readable_extent(p, 256);
    uint32_t length = 0;
    while (length < extent && p[length] != 13 && p[length] != 0)
        ++length;
    // No end mark was found in the readable bytes. The longest command that passes is 255
    // characters, with its end mark as byte 256.
    if (length == extent)
        raise(Error::AddressOutOfRange);
    uint8_t* accumulator = string_accumulator();
    std::memmove(accumulator, p, length);
    accumulator[length] = 13;
    oscli(accumulator);
}

}

char const* os_routine_name(uint32_t index)
{
    return s_names[index];
}

void run_os_routine(OsRoutine routine, MachineRegisters& r)
{
    switch (routine) {
    case OsRoutine::Osbget:
        // Clears AL alone for the byte read; the upper 24 bits of EAX stay as the caller had them.
        r.eax = (r.eax & ~0xFFu) | channel_get(int32_t(r.ebx));
        return;
    case OsRoutine::Osbput:
        channel_put(int32_t(r.ebx), low_byte(r.eax));
        return;
    case OsRoutine::Osrdch:
        r.eax = (r.eax & ~0xFFu) | wait_key();
        return;
    case OsRoutine::Osasci:
        if (low_byte(r.eax) == 13) {
            oswrch(10);
            oswrch(13);
            return;
        }
        oswrch(low_byte(r.eax));
        return;
    case OsRoutine::Osnewl:
        oswrch(10);
        oswrch(13);
        return;
    case OsRoutine::Oswrch:
        oswrch(low_byte(r.eax));
        return;
    case OsRoutine::Osword:
        read_definition(r.edx);
        return;
    case OsRoutine::Osbyte:
        // The character goes into bits 8 to 15 and the rest of EDX becomes 0: "A", code 65, gives
        // &4100.
        r.edx = uint32_t(character_at_cursor()) << 8;
        return;
    case OsRoutine::Oscli:
        run_command(r.edx);
        return;
    case OsRoutine::Count:
        break;
    }
}

void os_routine_arguments(OsRoutine routine, MachineRegisters& r, uint32_t const* a)
{
    switch (routine) {
    case OsRoutine::Osbget:
        r.ebx = a[0];
        return;
    case OsRoutine::Osbput:
        r.ebx = a[0];
        r.eax = a[1];
        return;
    case OsRoutine::Osasci:
    case OsRoutine::Oswrch:
        r.eax = a[0];
        return;
    case OsRoutine::Osword:
    case OsRoutine::Oscli:
        r.edx = a[0];
        return;
    // The remaining routines take no arguments, so the registers are left alone.
    default:
        return;
    }
}

uint32_t call_entry_point(uint32_t address)
{
    MachineRegisters r;
    r.eax = low_byte(vb_word(vb::STATIC_A));
    // Static variables lie 4 bytes apart in letter order. The shift drops the top byte of Y%, so
    // address &123456 is passed as X% = &56 and Y% = &1234.
    r.edx = low_byte(vb_word(vb::STATIC_A + 4 * ('X' - 'A'))) | vb_word(vb::STATIC_A + 4 * ('Y' - 'A')) << 8;
    OsRoutine routine;
    switch (address) {
    case 0xFFE0:
        routine = OsRoutine::Osrdch;
        break;
    case 0xFFE3:
        routine = OsRoutine::Osasci;
        break;
    case 0xFFE7:
        routine = OsRoutine::Osnewl;
        break;
    case 0xFFEE:
        routine = OsRoutine::Oswrch;
        break;
    case 0xFFF1:
        routine = OsRoutine::Osword;
        break;
    case 0xFFF4:
        routine = OsRoutine::Osbyte;
        break;
    case 0xFFF7:
        routine = OsRoutine::Oscli;
        break;
    default:
        // The other addresses of the page run nothing.
        raise(Error::AddressOutOfRange);
    }
    run_os_routine(routine, r);
    // For a routine that doesn't set EDX this is still the value built from X% and Y%.
    return r.edx;
}

}
