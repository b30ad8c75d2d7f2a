#pragma once
// Built-in functions and pseudo-variables, reached by the evaluator through
// their tokens: one dispatch table for the tokens 0x8D (the line-number
// token) to 0xC6, plus REPORT$, DIM( and TINT(, whose tokens lie elsewhere.

#include "values/evaluator.h"

#include <cstdint>

namespace zub {

// A function entry: [p] is just after the token; it is left after the
// function's arguments. The value is returned packed (values/evaluator.h),
// so that it comes back in registers.
using FunctionHandler = Packed (*)(uint8_t const*& p);

constexpr uint8_t FIRST_FUNCTION_TOKEN = 0x8D;
constexpr uint8_t LAST_FUNCTION_TOKEN = 0xC6;

extern FunctionHandler const g_function_table[LAST_FUNCTION_TOKEN - FIRST_FUNCTION_TOKEN + 1];

// Runs the function of [token] (0x8D..0xC6) with [p] after the token.
inline Packed eval_function(uint8_t token, uint8_t const*& p)
{
    return g_function_table[token - FIRST_FUNCTION_TOKEN](p);
}

// The functions whose work belongs to a floor above this one, each defined
// by the module that owns it: FN in engine/procedures.cpp, TIME and TIME$ in
// system/time.cpp, POS and VPOS (the text cursor's column and row in the
// text viewport) in screen/vdu.cpp, USR (machine code) in system/call.cpp.
// [p] is just after the token.
Packed fn_fn(uint8_t const*& p);
Packed fn_time(uint8_t const*& p);
Packed fn_usr(uint8_t const*& p);
Packed fn_pos(uint8_t const*& p);
Packed fn_vpos(uint8_t const*& p);
// POINT(x,y) in screen/graphics.cpp: the logical colour nearest the pixel
// at graphics point (x, y), -1 outside the graphics viewport.
Packed fn_point(uint8_t const*& p);

// ADVAL in host/events.cpp: the joystick, and the free space of the keyboard
// and sound queues.
Packed fn_adval(uint8_t const*& p);

// The channel functions, in files/channels.cpp: OPENIN, OPENOUT and OPENUP
// with [p] at their name, BGET#, PTR#, EXT#, EOF# and GET$# at the "#".
Packed fn_openin(uint8_t const*& p);
Packed fn_openout(uint8_t const*& p);
Packed fn_openup(uint8_t const*& p);
Packed fn_bget(uint8_t const*& p);
Packed fn_ptr(uint8_t const*& p);
Packed fn_ext(uint8_t const*& p);
Packed fn_eof(uint8_t const*& p);
Packed fn_get_string_channel(uint8_t const*& p);

// REPORT$, with [p] after the REPORT token.
Packed eval_report_string(uint8_t const*& p);

// DIM( with [p] after the DIM token.
Packed eval_dim_function(uint8_t const*& p);

// TINT( with [p] after the TINT token, in screen/graphics.cpp: the pixel's
// colour as 0x00BBGGRR, -1 outside the graphics viewport.
Packed eval_tint_function(uint8_t const*& p);

}
