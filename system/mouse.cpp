/*
 * Runs the MOUSE statement by turning its text into window requests to the host. The token after
 * the keyword picks the form: ON, OFF and TO are handled in turn, and anything else is read as
 * three variables to fill. Positions change between screen pixels, with y growing downwards, and
 * the program's units, two to a pixel with y growing upwards from the graphics origin. Both
 * directions go through the client area's screen position, asked for anew each time.
 */
#include "system/mouse.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "screen/vdu.h"
#include "values/evaluator.h"
#include "values/variables.h"

namespace zub {

namespace {

// The value offset of @hcsr% in the variable block.
constexpr uint32_t POINTER_HANDLE = 940;

// MOUSE ON n picks the standard pointer with identifier 32512 + n: the
// arrow, the text beam, the hourglass, the cross; the host numbers them
// from 1, and any other n hides the pointer.
constexpr uint32_t POINTER_SHAPES = 4;

void show_pointer(uint32_t pointer)
{
    set_vb_word(POINTER_HANDLE, pointer);
    WindowRequest r { WindowAction::PointerShape };
    r.values[0] = pointer > handle::POINTER && pointer <= handle::POINTER + POINTER_SHAPES ? int32_t(pointer - handle::POINTER) : 0;
    request_window(r);
}

// The client area's screen position.
void client_origin(int32_t& x, int32_t& y)
{
    WindowRequest r { WindowAction::GetClient };
    request_window(r);
    x = r.done ? r.values[0] : 0;
    y = r.done ? r.values[1] : 0;
}

void store_mouse_value(uint8_t const*& p, int32_t value)
{
    skip_spaces(p);
    Lvalue target = get_lvalue_or_create(p);
    if (is_string_kind(target.kind))
        raise(Error::BadMouseVariable);
    store_packed(target, pack_integer(value));
}

void expect_comma(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != ',')
        raise(Error::MissingComma);
    ++p;
}

}

void exec_mouse(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p == uint8_t(Token::On)) {
        ++p;
        skip_spaces(p);
        uint32_t n = 0;
        if (*p != ':' && *p != 13 && *p != uint8_t(Token::Else))
            n = uint32_t(eval_integer(p));
        // Only the low byte counts, so MOUSE ON 256 acts as MOUSE ON 0, while -1 becomes 255 and
        // hides the pointer.
        uint32_t index = n & 255;
        show_pointer(index < POINTER_SHAPES ? handle::POINTER + 1 + index : 0);
        return;
    }
    if (*p == uint8_t(Token::Off)) {
        ++p;
        show_pointer(0);
        return;
    }
    VduVariables const& v = vdu_variables();
    if (*p == uint8_t(Token::To)) {
        ++p;
        int32_t x = eval_integer(p);
        expect_comma(p);
        int32_t y = eval_integer(p);
        int32_t left, top;
        client_origin(left, top);
        WindowRequest r { WindowAction::SetPointer };
        // The origin is added before halving, in 64 bits so that the sum can't overflow. The shift
        // rounds down: with origin 0, x = -1 is pixel -1, not 0.
        r.values[0] = left + int32_t((int64_t(x) + v.origin_x) >> 1);
        r.values[1] = top + int32_t(int64_t(g_geometry.height) - 1 - ((int64_t(y) + v.origin_y) >> 1));
        request_window(r);
        return;
    }

    WindowRequest pointer { WindowAction::GetPointer };
    request_window(pointer);
    int32_t left, top;
    client_origin(left, top);
    int32_t px = pointer.values[0] - left, py = pointer.values[1] - top;
    uint32_t held = pointer.values[2];
    // The host's button bits 1, 2 and 4 become 4, 1 and 2, so held = 3 gives 5.
    int32_t buttons = (held & 1 ? 4 : 0) | (held & 4 ? 2 : 0) | (held & 2 ? 1 : 0);
    int32_t x = int32_t(2 * int64_t(px) - v.origin_x);
    // Inverse of the TO form: with height 500 and origin 0, pixel row 499 gives y = 0 and row 0
    // gives 998.
    int32_t y = int32_t(2 * (int64_t(g_geometry.height) - 1 - py) - v.origin_y);
    store_mouse_value(p, x);
    expect_comma(p);
    store_mouse_value(p, y);
    expect_comma(p);
    store_mouse_value(p, buttons);
}

}
