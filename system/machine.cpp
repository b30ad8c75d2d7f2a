#include "system/machine.h"

#include "core/address_space.h"
#include "core/errors.h"
#include "core/memory.h"
#include "engine/interpreter.h"

#include <unicorn/unicorn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <thread>

namespace zub {

namespace {

constexpr uint32_t PAGE = 4096;

uint32_t page_down(uint64_t a)
{
    return uint32_t(a & ~uint64_t(PAGE - 1));
}

uint32_t page_up(uint64_t a)
{
    return uint32_t((a + PAGE - 1) & ~uint64_t(PAGE - 1));
}

// Selectors of the descriptor table: flat code and data at privilege 0,
// used only to enter privilege 3 once, and at privilege 3.
constexpr uint32_t KERNEL_CODE = 0x08;
constexpr uint32_t KERNEL_DATA = 0x10;
constexpr uint32_t USER_CODE = 0x1B;
constexpr uint32_t USER_DATA = 0x23;

// The service page: the descriptor table, IRETD into privilege 3, the
// return into the engine (an interrupt the engine catches), the service
// entries (the interrupt, then RET or RET n), and the stop address given to
// the emulator, which no code reaches: stopping there would make the
// emulator translate the stop anew on every run.
constexpr uint32_t ENTER_OFFSET = 0x80;
constexpr uint32_t RETURN_OFFSET = 0x90;
constexpr uint32_t ENTRIES_OFFSET = 0x100;
constexpr uint32_t ENTRY_SIZE = 8;
constexpr uint32_t UNTIL_OFFSET = PAGE - 16;
constexpr uint8_t SERVICE_VECTOR = 0xFF;
constexpr uint32_t MAX_ENTRIES = (UNTIL_OFFSET - ENTRIES_OFFSET) / ENTRY_SIZE;

alignas(PAGE) uint8_t s_service_page[PAGE];

uint32_t service_page()
{
    return program_address(s_service_page);
}

// The machine stack: 1 MB of program memory between two pages the
// emulator never maps, so running off either end is a fault.
constexpr uint32_t STACK_SIZE = 1u << 20;

// A flat descriptor: base 0, limit 4 GiB in pages, 32-bit, [access].
uint64_t flat_descriptor(uint8_t access)
{
    return 0xFFFFull | uint64_t(access) << 40 | 0xCFull << 48;
}

enum class Outcome : uint8_t { Running, Returned, Fault, Error };

// What stopped the code, for its message.
enum class FaultKind : uint8_t {
    ReadUnmapped,
    WriteUnmapped,
    FetchUnmapped,
    WriteReadOnly,
    ReadProtected,
    FetchProtected,
    BadStack,
    Interrupt,
    IllegalInstruction,
    Other,
};

struct Fault {
    FaultKind kind;
    uint32_t address; // the memory address, or the interrupt number
    uint32_t eip;
};

// The one emulated processor.
class Machine {
public:
    bool open(char const** failure);
    uint32_t run(uint32_t address, MachineRegisters const& registers, StackFrame frame, uint32_t const* arguments);

private:
    struct Mapping {
        uint32_t start;
        uint32_t size;
        bool added; // a range added with add_program_range
    };

    bool map(uint32_t start, uint32_t size, uint32_t protection, bool added);
    void sync_mappings();
    void remap_added_ranges();
    void drop_stale_code();
    void drop_translations(uint64_t first, uint64_t last);
    void serve(uint32_t index);
    void fail(FaultKind kind, uint32_t address);
    [[noreturn]] void raise_fault();
    [[noreturn]] void stopped();

    static void on_interrupt(uc_engine* uc, uint32_t number, void* user);
    static bool on_bad_access(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* user);
    static uint32_t on_port_in(uc_engine* uc, uint32_t port, int size, void* user);
    static void on_port_out(uc_engine* uc, uint32_t port, int size, uint32_t value, void* user);
    static void watch(Machine* machine);

    uc_engine* m_uc = nullptr;
    uc_context* m_clean = nullptr; // the processor as it entered privilege 3
    static constexpr size_t MAX_MAPPINGS = 160;
    Mapping m_mappings[MAX_MAPPINGS];
    size_t m_mapping_count = 0;
    uint32_t m_memory_top = 0;
    uint32_t m_ranges_generation = 0;
    uint32_t m_stack_top = 0;
    Outcome m_outcome = Outcome::Running;
    Fault m_fault {};
    BasicError m_pending {};
    std::atomic<bool> m_running { false };
};

Machine s_machine;
bool s_opened = false;
char const* s_failure = nullptr; // why the processor could not be made

// The message of the last fault; it outlives the throw as raise requires.
char s_fault_text[96];

uint32_t read_register(uc_engine* uc, int id)
{
    uint32_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
}

void write_register(uc_engine* uc, int id, uint32_t value)
{
    uc_reg_write(uc, id, &value);
}

bool Machine::map(uint32_t start, uint32_t size, uint32_t protection, bool added)
{
    if (size == 0 || m_mapping_count == MAX_MAPPINGS)
        return false;
    if (uc_mem_map_ptr(m_uc, start, size, protection, host_pointer(start)) != UC_ERR_OK)
        return false;
    m_mappings[m_mapping_count++] = { start, size, added };
    return true;
}

// The interpreter memory is mapped as it is committed, never beyond: the
// reserve behind it is not host memory yet. The last page is mapped whole;
// the commit makes it whole too.
void Machine::sync_mappings()
{
    uint32_t top = page_up(g_memory.committed_top.load(std::memory_order_acquire));
    if (top > m_memory_top && m_memory_top != 0) {
        if (map(m_memory_top, top - m_memory_top, UC_PROT_ALL, false))
            m_memory_top = top;
    }
    if (program_ranges_generation() != m_ranges_generation)
        remap_added_ranges();
}

// Only the whole pages of an added range are mapped: the rest of a page it
// shares would be the engine's own data.
void Machine::remap_added_ranges()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_mapping_count; ++i) {
        Mapping const& m = m_mappings[i];
        if (m.added)
            uc_mem_unmap(m_uc, m.start, m.size);
        else
            m_mappings[kept++] = m;
    }
    m_mapping_count = kept;
    size_t count = 0;
    ProgramRange const* ranges = added_program_ranges(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t start = page_up(ranges[i].start);
        uint32_t end = page_down(uint64_t(ranges[i].start) + ranges[i].size);
        if (end <= start)
            continue;
        uint32_t protection = ranges[i].access == RangeAccess::ReadWrite ? UC_PROT_ALL : UC_PROT_READ | UC_PROT_EXEC;
        map(start, end - start, protection, true);
    }
    m_ranges_generation = program_ranges_generation();
}

// Drops the translations of every mapped page the engine wrote since the
// last run. A page the emulator has not translated costs about half a
// microsecond; one it has, the few microseconds of translating its code
// again when it runs.
void Machine::drop_stale_code()
{
    WrittenPages& w = g_written_pages;
    if (w.count == 0 && w.low >= w.high) [[likely]]
        return;
    for (uint32_t i = 0; i < w.count; ++i)
        drop_translations(uint64_t(w.pages[i]) << WRITTEN_PAGE_SHIFT, uint64_t(w.pages[i] + 1) << WRITTEN_PAGE_SHIFT);
    if (w.low < w.high)
        drop_translations(uint64_t(w.low) << WRITTEN_PAGE_SHIFT, uint64_t(w.high) << WRITTEN_PAGE_SHIFT);
    w = WrittenPages {};
}

// Drops the translations of the mapped pages from [first] to [last]
// (exclusive); the emulator must not be asked about unmapped ones.
void Machine::drop_translations(uint64_t first, uint64_t last)
{
    for (size_t i = 0; i < m_mapping_count; ++i) {
        Mapping const& m = m_mappings[i];
        uint64_t begin = first > m.start ? first : m.start;
        uint64_t end = last < uint64_t(m.start) + m.size ? last : uint64_t(m.start) + m.size;
        if (begin < end)
            uc_ctl_remove_cache(m_uc, begin, end);
    }
}

bool Machine::open(char const** failure)
{
    *failure = "Machine code cannot run here";
    if (uc_open(UC_ARCH_X86, UC_MODE_32, &m_uc) != UC_ERR_OK) {
        m_uc = nullptr;
        return false;
    }

    // The service page, read and executed only.
    uint64_t const gdt[5] = { 0, flat_descriptor(0x9B), flat_descriptor(0x93), flat_descriptor(0xFB),
                              flat_descriptor(0xF3) };
    std::memcpy(s_service_page, gdt, sizeof gdt);
    s_service_page[ENTER_OFFSET] = 0xCF; // IRETD
    s_service_page[RETURN_OFFSET] = 0xCD; // INT SERVICE_VECTOR
    s_service_page[RETURN_OFFSET + 1] = SERVICE_VECTOR;
    uint32_t entries = service_count() < MAX_ENTRIES ? service_count() : MAX_ENTRIES;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* entry = s_service_page + ENTRIES_OFFSET + ENTRY_SIZE * i;
        entry[0] = 0xCD;
        entry[1] = SERVICE_VECTOR;
        uint32_t words = service_argument_words(i);
        if (words == 0) {
            entry[2] = 0xC3; // RET
        } else {
            entry[2] = 0xC2; // RET n
            entry[3] = uint8_t(4 * words);
            entry[4] = 0;
        }
    }
    if (!map(service_page(), PAGE, UC_PROT_READ | UC_PROT_EXEC, false))
        return false;
    // The variable block's page holds data only.
    if (!map(program_address(g_variable_block), VARIABLE_PAGE_SIZE, UC_PROT_READ | UC_PROT_WRITE, false))
        return false;

    // The machine stack, program memory of its own with a page on either
    // side left unmapped.
    void* reserve = reserve_low_address_space(STACK_SIZE + 2 * PAGE, PAGE);
    if (!reserve)
        return false;
    uint8_t* stack = static_cast<uint8_t*>(reserve) + PAGE;
    if (mprotect(stack, STACK_SIZE, PROT_READ | PROT_WRITE) != 0
        || !add_program_range(stack, STACK_SIZE, RangeAccess::ReadWrite))
        return false;
    m_stack_top = program_address(stack) + STACK_SIZE;

    if (g_memory.base != 0) {
        uint32_t top = page_up(g_memory.committed_top.load(std::memory_order_acquire));
        if (!map(g_memory.base, top - g_memory.base, UC_PROT_ALL, false))
            return false;
        m_memory_top = top;
    }
    remap_added_ranges();

    uc_hook hook;
    if (uc_hook_add(m_uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), this, 1, 0) != UC_ERR_OK
        || uc_hook_add(m_uc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_bad_access), this, 1, 0)
            != UC_ERR_OK
        || uc_hook_add(m_uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(on_port_in), this, 1, 0, UC_X86_INS_IN)
            != UC_ERR_OK
        || uc_hook_add(m_uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(on_port_out), this, 1, 0,
                       UC_X86_INS_OUT)
            != UC_ERR_OK)
        return false;

    // Privilege 0 with flat segments, then IRETD to privilege 3, which the
    // processor keeps from then on: no code at privilege 3 can get back.
    uc_x86_mmr table {};
    table.base = service_page();
    table.limit = sizeof gdt - 1;
    uc_reg_write(m_uc, UC_X86_REG_GDTR, &table);
    if (uc_reg_write(m_uc, UC_X86_REG_CS, &KERNEL_CODE) != UC_ERR_OK
        || uc_reg_write(m_uc, UC_X86_REG_SS, &KERNEL_DATA) != UC_ERR_OK)
        return false;
    for (int id : { UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FS, UC_X86_REG_GS })
        write_register(m_uc, id, USER_DATA);
    uint32_t const frame[5] = { service_page() + RETURN_OFFSET, USER_CODE, 0x202, m_stack_top, USER_DATA };
    uint32_t esp = m_stack_top - sizeof frame;
    std::memcpy(host_pointer(esp), frame, sizeof frame);
    write_register(m_uc, UC_X86_REG_ESP, esp);
    m_outcome = Outcome::Running;
    uc_emu_start(m_uc, service_page() + ENTER_OFFSET, service_page() + UNTIL_OFFSET, 0, 0);
    if (m_outcome != Outcome::Returned || read_register(m_uc, UC_X86_REG_CS) != USER_CODE)
        return false;

    if (uc_context_alloc(m_uc, &m_clean) != UC_ERR_OK || uc_context_save(m_uc, m_clean) != UC_ERR_OK)
        return false;
    std::thread(watch, this).detach();
    return true;
}

// Escape and quit: code that never returns is stopped from this thread,
// which looks at the host flags every 10 ms while code runs. A stop that
// arrives between two runs is lost, so it is repeated while the flag stays.
void Machine::watch(Machine* machine)
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (machine->m_running.load(std::memory_order_acquire)
            && (host_flags() & (host_flag::ESCAPE | host_flag::QUIT)))
            uc_emu_stop(machine->m_uc);
    }
}

void Machine::fail(FaultKind kind, uint32_t address)
{
    m_outcome = Outcome::Fault;
    m_fault = { kind, address, read_register(m_uc, UC_X86_REG_EIP) };
    uc_emu_stop(m_uc);
}

void Machine::on_interrupt(uc_engine* uc, uint32_t number, void* user)
{
    Machine& m = *static_cast<Machine*>(user);
    if (number == SERVICE_VECTOR) {
        // The interrupt leaves EIP after its two bytes.
        uint32_t at = read_register(uc, UC_X86_REG_EIP) - 2 - service_page();
        if (at == RETURN_OFFSET) {
            m.m_outcome = Outcome::Returned;
            uc_emu_stop(uc);
            return;
        }
        uint32_t index = (at - ENTRIES_OFFSET) / ENTRY_SIZE;
        if (at >= ENTRIES_OFFSET && (at - ENTRIES_OFFSET) % ENTRY_SIZE == 0 && index < service_count()) {
            m.serve(index);
            return;
        }
    }
    FaultKind kind = number == 6 ? FaultKind::IllegalInstruction : FaultKind::Interrupt;
    m.fail(kind, number);
    // A fault leaves EIP at its instruction, an interrupt instruction after
    // itself: INT n, INT3 or INTO is named by its own address.
    uint32_t eip = m.m_fault.eip;
    uint8_t const* p = host_pointer(eip - 2);
    if (eip >= 2 && memory_accessible(p, 2, false)) {
        if (p[0] == 0xCD && p[1] == number)
            m.m_fault.eip = eip - 2;
        else if ((p[1] == 0xCC && number == 3) || (p[1] == 0xCE && number == 4))
            m.m_fault.eip = eip - 1;
    }
}

// The emulator lets port instructions through at any privilege; they fault
// as the processor's own protection would make them.
uint32_t Machine::on_port_in(uc_engine*, uint32_t, int, void* user)
{
    static_cast<Machine*>(user)->fail(FaultKind::Interrupt, 13);
    return 0;
}

void Machine::on_port_out(uc_engine*, uint32_t, int, uint32_t, void* user)
{
    static_cast<Machine*>(user)->fail(FaultKind::Interrupt, 13);
}

bool Machine::on_bad_access(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* user)
{
    Machine& m = *static_cast<Machine*>(user);
    FaultKind kind;
    switch (type) {
    case UC_MEM_READ_UNMAPPED:
        kind = FaultKind::ReadUnmapped;
        break;
    case UC_MEM_WRITE_UNMAPPED:
        kind = FaultKind::WriteUnmapped;
        break;
    case UC_MEM_FETCH_UNMAPPED:
        kind = FaultKind::FetchUnmapped;
        break;
    case UC_MEM_WRITE_PROT:
        kind = FaultKind::WriteReadOnly;
        break;
    case UC_MEM_READ_PROT:
        kind = FaultKind::ReadProtected;
        break;
    default:
        kind = FaultKind::FetchProtected;
        break;
    }
    m.fail(kind, uint32_t(address));
    return false;
}

// An engine routine called by machine code: its registers and argument
// words in, its registers out. An error it raises stops the code and is
// raised once the emulator has returned; nothing is thrown through it.
void Machine::serve(uint32_t index)
{
    static constexpr int ids[] = { UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                   UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP };
    MachineRegisters r;
    uint32_t* fields[] = { &r.eax, &r.ebx, &r.ecx, &r.edx, &r.esi, &r.edi, &r.ebp };
    for (size_t i = 0; i < 7; ++i)
        *fields[i] = read_register(m_uc, ids[i]);
    uint32_t arguments[SYSTEM_CALL_WORDS] {};
    uint32_t words = service_argument_words(index);
    if (words) {
        // The words above the return address the call pushed.
        uint8_t const* at = host_pointer(read_register(m_uc, UC_X86_REG_ESP) + 4);
        if (!memory_accessible(at, 4 * words, false)) {
            fail(FaultKind::BadStack, program_address(at));
            return;
        }
        std::memcpy(arguments, at, 4 * words);
    }
    try {
        run_service(index, r, arguments);
    } catch (BasicError const& e) {
        m_pending = e;
        m_outcome = Outcome::Error;
        uc_emu_stop(m_uc);
        return;
    }
    for (size_t i = 0; i < 7; ++i)
        write_register(m_uc, ids[i], *fields[i]);
    // A routine that wrote memory (RtlMoveMemory, osword) may have written
    // over code translated in this very run.
    drop_stale_code();
}

void Machine::raise_fault()
{
    Fault const& f = m_fault;
    uint8_t number = 8;
    char const* what = nullptr;
    switch (f.kind) {
    case FaultKind::ReadUnmapped:
    case FaultKind::ReadProtected:
        what = "Machine code read outside memory at &%08X";
        break;
    case FaultKind::WriteUnmapped:
        what = "Machine code wrote outside memory at &%08X";
        break;
    case FaultKind::WriteReadOnly:
        what = "Machine code wrote to read-only memory at &%08X";
        break;
    case FaultKind::FetchUnmapped:
    case FaultKind::FetchProtected:
        what = "Machine code jumped outside memory to &%08X";
        break;
    case FaultKind::BadStack:
        what = "Machine code stack outside memory at &%08X";
        break;
    case FaultKind::IllegalInstruction:
        number = 255;
        std::snprintf(s_fault_text, sizeof s_fault_text, "Illegal instruction at &%08X", f.eip);
        raise(number, s_fault_text);
    case FaultKind::Interrupt:
        if (f.address == 0) {
            number = 18;
            std::snprintf(s_fault_text, sizeof s_fault_text, "Division fault at &%08X", f.eip);
        } else if (f.address == 13) {
            number = 255;
            std::snprintf(s_fault_text, sizeof s_fault_text, "Privileged instruction or protection fault at &%08X",
                          f.eip);
        } else {
            number = 255;
            std::snprintf(s_fault_text, sizeof s_fault_text, "Machine code interrupt &%02X at &%08X", f.address,
                          f.eip);
        }
        raise(number, s_fault_text);
    case FaultKind::Other:
        number = 255;
        std::snprintf(s_fault_text, sizeof s_fault_text, "Machine code stopped at &%08X", f.eip);
        raise(number, s_fault_text);
    }
    // The emulator knows the instruction of a memory fault only to the start
    // of its block, so the message names the address alone.
    std::snprintf(s_fault_text, sizeof s_fault_text, what, f.address);
    raise(number, s_fault_text);
}

// Code stopped from outside: a quit request ends the interpreter, Escape is
// raised as the poll raises it.
void Machine::stopped()
{
    if (host_flags() & host_flag::QUIT)
        unwind(Unwind::Quit);
    escape_error();
}

uint32_t Machine::run(uint32_t address, MachineRegisters const& registers, StackFrame frame,
                      uint32_t const* arguments)
{
    sync_mappings();
    drop_stale_code();

    // The return address into the engine and what lies above it.
    uint32_t words[1 + SYSTEM_CALL_WORDS];
    uint32_t count;
    words[0] = service_page() + RETURN_OFFSET;
    if (frame == StackFrame::Call) {
        words[1] = USER_CODE;
        words[2] = 0xFFFFFFFF;
        count = 3;
    } else {
        for (uint32_t i = 0; i < SYSTEM_CALL_WORDS; ++i)
            words[1 + i] = arguments ? arguments[i] : 0;
        count = 1 + SYSTEM_CALL_WORDS;
    }
    uint32_t esp = m_stack_top - 4 * count;
    std::memcpy(host_pointer(esp), words, 4 * count);

    // The trap flag cleared, the interrupt flag set; the I/O privilege
    // level stays 0, so that port and interrupt-flag instructions fault.
    uint32_t eflags = (registers.eflags & 0x4CD5) | 0x202;
    int const ids[] = { UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
                        UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EFLAGS };
    uint32_t values[] = { registers.eax, registers.ebx, registers.ecx, registers.edx, registers.esi,
                          registers.edi, registers.ebp, esp, eflags };
    void* pointers[std::size(values)];
    for (size_t i = 0; i < std::size(values); ++i)
        pointers[i] = &values[i];
    uc_reg_write_batch(m_uc, const_cast<int*>(ids), pointers, int(std::size(values)));
    // Code may have loaded other data selectors (only the flat one or null
    // can be had); loading one costs more than looking at it.
    for (int id : { UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_SS }) {
        if (read_register(m_uc, id) != USER_DATA) [[unlikely]]
            write_register(m_uc, id, USER_DATA);
    }

    m_outcome = Outcome::Running;
    m_running.store(true, std::memory_order_release);
    uc_err err = uc_emu_start(m_uc, address, service_page() + UNTIL_OFFSET, 0, 0);
    m_running.store(false, std::memory_order_release);

    switch (m_outcome) {
    case Outcome::Returned:
        return read_register(m_uc, UC_X86_REG_EAX);
    case Outcome::Error:
        throw m_pending;
    case Outcome::Fault:
        // The emulator never delivers the exceptions it reports, so the
        // processor still holds the last one as in flight, and the next
        // would count as a double fault: it starts again from its clean state.
        if (m_fault.kind == FaultKind::Interrupt)
            uc_context_restore(m_uc, m_clean);
        raise_fault();
    case Outcome::Running:
        break;
    }
    if (err == UC_ERR_OK)
        stopped();
    m_fault = { err == UC_ERR_INSN_INVALID ? FaultKind::IllegalInstruction : FaultKind::Other, 0,
                read_register(m_uc, UC_X86_REG_EIP) };
    raise_fault();
}

}

uint32_t run_machine_code(uint32_t address, MachineRegisters const& registers, StackFrame frame,
                          uint32_t const* arguments)
{
    if (!s_opened) [[unlikely]] {
        if (s_failure || !s_machine.open(&s_failure))
            raise(255, s_failure);
        s_opened = true;
    }
    return s_machine.run(address, registers, frame, arguments);
}

uint32_t service_entry_address(uint32_t index)
{
    return service_page() + ENTRIES_OFFSET + ENTRY_SIZE * index;
}

int32_t service_entry_index(uint32_t address)
{
    uint32_t at = address - service_page() - ENTRIES_OFFSET;
    if (at % ENTRY_SIZE != 0 || at / ENTRY_SIZE >= service_count())
        return -1;
    return int32_t(at / ENTRY_SIZE);
}

}
