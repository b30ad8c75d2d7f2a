#pragma once
// The error routine and error trapping: where a failing statement lies, ON
// ERROR, ON ERROR LOCAL, ON ERROR OFF, RESTORE ERROR, the ERROR statement,
// REPORT, and the report printed when an error is not trapped.
//
// Error state lives in the variable block: ERR, ERL, the error message
// address (the text REPORT prints), the ON ERROR handler (0 when off) and the
// ON ERROR LOCAL level (the stack pointer to restore, 0 when not local).

#include "core/errors.h"

#include <cstdint>

namespace zub {

// The place of a statement in the program or a library.
struct Location {
    uint16_t line = 0;                 // its line number; 0 when unnumbered or not found
    uint8_t const* library = nullptr;  // the CR-ended library name, or null
};

// Finds the line holding the text address [address]: the main program from
// PAGE first, then the library area.
Location locate(uint32_t address);

// The error routine for [error]: records the message, ERR and ERL and cuts
// the BASIC stack back. Returns the handler text when the error is trapped;
// otherwise prints the report and returns null (the run ends).
uint8_t const* error_routine(BasicError const& error);

// True when [error] is trapped by an ON ERROR LOCAL set by the function
// whose FN frame is at [fn_frame], so that the function's own run of the
// statement loop handles it.
bool trapped_in_function(BasicError const& error, uint32_t fn_frame);

// Prints " at line N" and " in library NAME" for [where], as far as they
// apply, through the counted output.
void print_location(Location const& where);

// The text of the one-line banner, ended by CR LF: REPORT before any error,
// and *HELP.
extern char const BANNER[];

// Statement handlers, [p] after the keyword (spaces skipped).
void exec_on_error(uint8_t const*& p);     // after ON ERROR
void exec_restore_error(uint8_t const*& p); // after RESTORE ERROR
void exec_error(uint8_t const*& p);
void exec_report(uint8_t const*& p);

}
