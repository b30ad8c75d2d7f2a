#pragma once
// The interpreter: its entry, the statement loop and the end of run.
//
// The statement loop executes the program image in place. Its text pointer
// lives in a local and is passed by reference to each statement handler,
// which leaves it just after its statement. Between statements the loop
// polls the host flags (one byte in the common case).
//
// Errors are raised as BasicError and caught once per run of the loop, not
// per statement. Functions run their bodies in a nested run of the loop,
// started from the evaluator; an error unwinds to the outermost run unless it
// is trapped by an ON ERROR LOCAL of the function it happened in. A few
// special BasicErrors, the unwinds, leave every run at once: they end the
// run, restart the program (RUN, CHAIN) or end the interpreter (quit).

#include "core/memory.h"

#include <cstdint>

namespace zub {

struct BasicError;
// The evaluator's packed value (values/evaluator.h).
using Packed = uint64_t;

// Runs the interpreter on the calling thread (the interpreter thread) with
// the interpreter memory at [base], the program at [page] and memory
// committed up to [committed_top]. [no_program] is set when the loaded image
// is empty. Returns only once quit has been requested and the interpreter's
// own shutdown is done.
void interpreter_entry(uint32_t base, uint32_t page, uint32_t committed_top, bool no_program);

// Where a statement handler that moves the text pointer continues: at the
// next-statement point (the pointer is inside a line), or at a line start
// (the pointer addresses a line's length byte).
enum class Flow : uint8_t { Statement, Line };

// The ways to leave every run of the statement loop at once.
enum class Unwind : uint8_t {
    Quit,     // the quit request: the interpreter entry returns
    EndOfRun, // END, STOP, running off the end: the prompt and the wait for Escape
    Restart,  // RUN and CHAIN: start the program at PAGE afresh
};

// Leaves all runs of the statement loop for [how]; the BASIC stack is not
// touched here.
[[noreturn]] void unwind(Unwind how);

// True when [e] is an unwind rather than an error; [how] receives its kind.
bool is_unwind(BasicError const& e, Unwind& how);

// Runs a function's body from [body] in a nested run of the statement loop
// until the "=" that removes the FN frame at [fn_frame]; returns the result
// (a string in the string accumulator). An error is trapped here only by an
// ON ERROR LOCAL set inside this call.
Packed run_function(uint8_t const* body, uint32_t fn_frame);

inline uint8_t const* current_statement()
{
    return reinterpret_cast<uint8_t const*>(uintptr_t(vb_word(vb::CURRENT)));
}

// Enters the line at [line] (not the end marker) as a line start does apart
// from its ELSE and WHEN checks and polls: TRACE output and the current
// statement. Used by scans that walk into later lines.
void enter_line(uint8_t const* line);

// Ends the run because the program ran off its end at the end marker [line]:
// channels are closed unless it lies below PAGE.
[[noreturn]] void run_off_end(uint8_t const* line);

// The Escape step of a poll: clears Escape pending, silences sound, empties
// the keyboard queue, closes the exec file and raises error 17 "Escape".
[[noreturn]] void escape_error();

// The QUIT statement: asks the window to close and waits, polling, for the
// quit request, which ends the interpreter.
[[noreturn]] void quit_interpreter();

// ON TIME, ON CLOSE, ON MOVE, ON SYS and ON MOUSE: [token] is the keyword
// after ON, [p] just after it. OFF turns the handler off, anything else makes
// the rest of the line the handler; [p] is left at the CR.
void exec_on_event(uint8_t token, uint8_t const*& p);

// Shows and hides the text cursor (the ON and OFF statements).
void cursor_on();
void cursor_off();

// Cancels a partly received VDU sequence, *OUTPUT and *INPUT redirection and
// function-key replay, as the end of a run and an untrapped error do.
void reset_output_state();

}
