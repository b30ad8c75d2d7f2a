#pragma once
// SYS: system functions called by name or by address, with up to 16
// arguments. The names are the os-routines' and those of a small set of
// compatibility functions the engine provides itself under their usual
// names; each has an entry that machine code can call too.

#include "values/evaluator.h"

#include <cstdint>

namespace zub {

// The address of the function named [name] (at most 255 characters): an
// os-routine by its exact name, else a compatibility function, tried again
// with "A" appended when the name does not end in a capital A. 0 when there
// is none.
uint32_t resolve_system_call(StringRef name);

// SYS function [, argument]... [TO variable]: [p] after the keyword, left
// after the statement.
void exec_sys(uint8_t const*& p);

}
