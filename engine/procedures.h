#pragma once
// Procedures and functions: DEF PROC and DEF FN, their calls, parameters,
// LOCAL, ENDPROC and the "=" that ends a function.
//
// Definitions are found through two lists with the layout of the variable
// lists, headed in the variable block: an entry is a 4-byte link, the whole
// name (with its "$" or "%" and, when one follows directly, the "("), a 0
// byte and the 4-byte text address just after the name in its DEF line. The
// lists are filled on a miss by scanning the libraries and then the program
// for DEF lines, later definitions overwriting earlier ones, and are emptied
// by the CLEAR operation, INSTALL and a HIMEM= that forgets libraries.
//
// A call pushes a PROC or FN frame, then one LOCAL frame per parameter; LOCAL
// pushes one per item. ENDPROC and "=" pop them back, restoring each saved
// value by its lvalue kind.
//
// Each call site remembers, in the text-position slots of values/variables.h,
// the definition it reached and, for the common shapes (no arguments, or up
// to four plain numeric parameters), the parameters' storage and the body,
// so that a repeated call neither walks the list nor reads the definition.

#include "values/evaluator.h"

#include <cstdint>

namespace zub {

// Calls the function whose name follows the FN token; [p] is just after the
// token and is left after the call's arguments. Runs the function's body
// through a nested statement loop and returns its result (a string result
// lies in the string accumulator).
Packed call_function_packed(uint8_t const*& p);

inline Value call_function(uint8_t const*& p)
{
    return unpack(call_function_packed(p));
}

// Calls the procedure whose name follows the PROC token at [p], leaving [p]
// at the procedure's body. The PROC frame returns to [return_to], or, when
// that is null, to the call site just after the arguments.
void call_procedure(uint8_t const*& p, uint8_t const* return_to);

// The statement that begins with "=": evaluates the result at [p] and ends
// the function whose FN frame is at [fn_frame] (0 in the outermost run of
// the statement loop, where no function can end), leaving [p] at the call's
// return address. A string result lies in the string accumulator.
Packed exec_function_result(uint8_t const*& p, uint32_t fn_frame);

// Statement handlers, [p] after the keyword.
void exec_endproc(uint8_t const*& p);
void exec_local(uint8_t const*& p);

// Removes the LOCAL frame at the stack pointer and stores its saved value
// back into its variable.
void restore_local();

}
