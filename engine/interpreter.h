#pragma once
// The interpreter: its entry, the statement loop and the end of run.

#include <cstdint>

namespace zub {

// Runs the interpreter on the calling thread (the interpreter thread) with
// the interpreter memory at [base], the program at [page] and memory
// committed up to [committed_top]. [no_program] is set when the loaded image
// is empty. Returns only once quit has been requested and the interpreter's
// own shutdown is done.
void interpreter_entry(uint32_t base, uint32_t page, uint32_t committed_top, bool no_program);

}
