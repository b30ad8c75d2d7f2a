#pragma once
// CALL and USR: machine code called with the registers loaded from the
// static integers, the parameter block of CALL's variables in EBP.

#include <cstdint>

namespace zub {

// CALL address [, variable]...: [p] after the keyword, left after the
// statement.
void exec_call(uint8_t const*& p);

}
