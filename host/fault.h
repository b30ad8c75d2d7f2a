#pragma once
// The last line of defence: a fault (SIGSEGV, SIGBUS) of the interpreter
// thread that gets past every check still ends the process in an orderly
// way. The output the program printed before it is written out, the fault
// is reported with the line that was running, and the process exits with
// FAULT_EXIT_CODE instead of dying silently.

namespace zub {

constexpr int FAULT_EXIT_CODE = 70;

// Installs the fault handler for the calling thread, the interpreter
// thread: the handler runs on an alternate signal stack of that thread, so
// it works when the thread's own stack has run out. A fault of any other
// thread takes the default action; the same signal sent to the process
// from outside (kill) is passed on to the interpreter thread.
void install_fault_handler();

}
