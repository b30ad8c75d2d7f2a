#pragma once
// The compatibility functions: what programs commonly ask the system for
// by name through SYS, provided by the engine itself under those names and
// grouped in the modules a program expects them in. Each takes its argument
// words and returns EAX; called by machine code, it removes its arguments
// from the stack. Pointer arguments are program addresses, checked before
// use: a bad one gives the function's failure result.

#include "values/evaluator.h"

#include <cstdint>
#include <string>

namespace zub {

using SystemFunction = uint32_t (*)(uint32_t const* a);

struct Compatibility {
    char const* name;
    uint8_t words;
    SystemFunction function;
};

struct CompatibilityModule {
    char const* name;
    Compatibility const* functions;
    uint32_t count;
};

// The modules, in the order names are searched for; a module's handle is
// MODULE_HANDLE plus its index.
CompatibilityModule const* const* compatibility_modules(uint32_t& count);
constexpr uint32_t MODULE_HANDLE = 0x10200;

// The modules' tables (kernel32.cpp, user32.cpp).
extern CompatibilityModule const g_kernel32;
extern CompatibilityModule const g_user32;
extern CompatibilityModule const g_gdi32;
extern CompatibilityModule const g_winmm;

// The address of the function [name] of module [module], 0 when it has none.
uint32_t module_function_address(uint32_t module, StringRef name);

// The last-error value of the calling thread.
extern uint32_t g_last_error;

// The host pointer of [size] bytes at program address [address] when they
// may be read (written with [write]), else null; a written range is noted
// for the emulated processor.
uint8_t* program_bytes(uint32_t address, uint32_t size, bool write);

// The 0-terminated text at [address] into [out] (at most [limit] bytes
// before the 0): false for a null or unreadable address or a text that is
// not ended within the limit or its range.
bool program_text(uint32_t address, uint32_t limit, std::string& out);

// Copies [text] with its 0 into the buffer of [size] bytes at [address]
// when it fits: the length without the 0, or, when it does not fit, the
// size it needs with the 0; 0 for a bad buffer.
uint32_t copy_text_out(std::string const& text, uint32_t address, uint32_t size);

}
