#include "host/fault.h"

#include "core/host.h"
#include "core/memory.h"
#include "engine/trap.h"
#include "host/sdl_library.h"
#include "screen/vdu.h"

#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <unistd.h>

namespace zub {

namespace {

// The alternate signal stack; the handler itself needs little.
constexpr size_t ALTERNATE_STACK_SIZE = 64 * 1024;
alignas(16) char s_alternate_stack[ALTERNATE_STACK_SIZE];

pthread_t s_interpreter_thread;
volatile sig_atomic_t s_faulting = 0;

// The message is built without the allocator or stdio, which the fault may
// have left in any state.
struct Text {
    char bytes[160];
    size_t length = 0;

    void add(char const* s)
    {
        while (*s && length < sizeof bytes - 1)
            bytes[length++] = *s++;
    }

    void add_decimal(uint32_t n)
    {
        char digits[10];
        int count = 0;
        do {
            digits[count++] = char('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count > 0 && length < sizeof bytes - 1)
            bytes[length++] = digits[--count];
    }

    // At least eight upper-case hex digits.
    void add_hex(uintptr_t n)
    {
        int digits = 8;
        while (digits < 16 && (n >> (4 * digits)) != 0)
            ++digits;
        for (int i = digits - 1; i >= 0 && length < sizeof bytes - 1; --i)
            bytes[length++] = "0123456789ABCDEF"[(n >> (4 * i)) & 15];
    }
};

void write_all(int fd, char const* text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void on_fault(int signal, siginfo_t* info, void*)
{
    bool sent = info->si_code <= 0; // by kill or tgkill, not by a fault
    if (!pthread_equal(pthread_self(), s_interpreter_thread)) {
        if (sent) {
            pthread_kill(s_interpreter_thread, signal);
            return;
        }
        // Another thread's fault is not ours to report: the default
        // action follows when the faulting instruction runs again.
        std::signal(signal, SIG_DFL);
        return;
    }
    // A fault while reporting one ends the process at once.
    if (s_faulting)
        _exit(FAULT_EXIT_CODE);
    s_faulting = 1;

    // The headless output is buffered by the VDU driver and written with
    // write(); the interpreter thread prints nothing through stdio.
    flush_output();

    // The walk that finds the line is bounded by the readable memory.
    Location where = locate(vb_word(vb::CURRENT));
    Text text;
    text.add("zubrun: internal fault at line ");
    text.add_decimal(where.line);
    text.add(" (address &");
    text.add_hex(sent ? 0 : reinterpret_cast<uintptr_t>(info->si_addr));
    text.add(")");
    text.bytes[text.length] = 0;
    if (host_kind() == HostKind::Window)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ZUB BASIC", text.bytes, nullptr);
    text.add("\n");
    write_all(2, text.bytes, text.length);
    _exit(FAULT_EXIT_CODE);
}

}

void install_fault_handler()
{
    s_interpreter_thread = pthread_self();
    // A thread that has an alternate stack already (a checking build's
    // run-time library gives each thread one, and frees it at the thread's
    // end) keeps it.
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE)) {
        stack_t alternate {};
        alternate.ss_sp = s_alternate_stack;
        alternate.ss_size = sizeof s_alternate_stack;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    // SA_NODEFER lets a fault inside the handler reach it again, which then
    // exits at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

}
