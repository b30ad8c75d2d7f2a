// The USER32, GDI32 and WINMM compatibility functions: the window, the
// keyboard and pointer state, the pixels of the shadow screen, and the
// modules a program may ask for that provide nothing here.

#include "system/compatibility.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/surface.h"
#include "system/time.h"

#include <cstdio>
#include <cstring>

namespace zub {

namespace {

constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_NOACCESS = 998;

// Records the error and hands back the failure result, so a handler can leave in one statement.
// Handlers whose host request is not done return 0 without it, and the last error then keeps its
// earlier value.
uint32_t fail(uint32_t error, uint32_t result = 0)
{
    g_last_error = error;
    return result;
}

bool is_window(uint32_t h)
{
    return h == handle::WINDOW;
}

// For requests that need no input values. The host's answer comes back in the same structure, and
// its values mean something only when done is set, so callers test that first.
WindowRequest window_request(WindowAction action)
{
    WindowRequest request { action };
    request_window(request);
    return request;
}

// Writes [count] 32-bit values at [address]: false when it cannot be written.
bool write_words(uint32_t address, int32_t const* values, uint32_t count)
{
    // The whole range is asked for before anything is copied, so a bad address leaves no partial
    // write. The copy is by memcpy because a program's address need not be aligned for 32-bit
    // values.
    uint8_t* out = program_bytes(address, 4 * count, true);
    if (!out)
        return false;
    std::memcpy(out, values, 4 * count);
    return true;
}

bool read_words(uint32_t address, int32_t* values, uint32_t count)
{
    uint8_t const* in = program_bytes(address, 4 * count, false);
    if (!in)
        return false;
    std::memcpy(values, in, 4 * count);
    return true;
}

// ---- keys and the pointer ---------------------------------------------------

// The key state as a 16-bit value sign-extended: bit 15 down, bit 0
// toggled.
uint32_t get_async_key_state(uint32_t const* a)
{
    // Only the down bit is reported here; bit 0 stays clear, unlike in get_key_state.
    return virtual_key_down(a[0]) ? 0xFFFF8000u : 0;
}

uint32_t get_key_state(uint32_t const* a)
{
    // A key that is both down and toggled gives 0xFFFF8001.
    return (virtual_key_down(a[0]) ? 0xFFFF8000u : 0) | (virtual_key_toggled(a[0]) ? 1 : 0);
}

uint32_t get_cursor_pos(uint32_t const* a)
{
    WindowRequest r = window_request(WindowAction::GetPointer);
    if (!r.done)
        return 0;
    return write_words(a[0], r.values, 2) ? 1 : fail(ERROR_NOACCESS);
}

uint32_t set_cursor_pos(uint32_t const* a)
{
    WindowRequest r { WindowAction::SetPointer };
    r.values[0] = int32_t(a[0]);
    r.values[1] = int32_t(a[1]);
    request_window(r);
    return r.done ? 1 : 0;
}

// Moves the point at [address] by the client area's screen position times
// [sign].
uint32_t convert_point(uint32_t const* a, int32_t sign)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    int32_t point[2];
    // The point is read before the host is asked, so a bad address fails without a request. The
    // result later replaces the point in place, so the address must be writable too.
    if (!read_words(a[1], point, 2))
        return fail(ERROR_NOACCESS);
    WindowRequest r = window_request(WindowAction::GetClient);
    if (!r.done)
        return 0;
    // With the client area at (100, 50), the screen point (130, 70) and sign -1 give (30, 20);
    // sign 1 turns that back into (130, 70).
    point[0] += sign * r.values[0];
    point[1] += sign * r.values[1];
    return write_words(a[1], point, 2) ? 1 : fail(ERROR_NOACCESS);
}

uint32_t screen_to_client(uint32_t const* a)
{
    return convert_point(a, -1);
}

uint32_t client_to_screen(uint32_t const* a)
{
    return convert_point(a, 1);
}

// ---- the window -------------------------------------------------------------

uint32_t set_window_text(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    std::string text;
    if (!program_text(a[1], 255, text))
        return fail(ERROR_INVALID_PARAMETER);
    WindowRequest r { WindowAction::SetTitle };
    // The copy includes the terminating zero. Nothing here compares it with the size of r.text, so
    // the limit passed to program_text above is what bounds it.
    std::memcpy(r.text, text.c_str(), text.size() + 1);
    request_window(r);
    return r.done ? 1 : 0;
}

// GetWindowTextA(window, buffer, size): the length copied, the text cut to
// size - 1 characters.
uint32_t get_window_text(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    // The signed test refuses zero as well as negative sizes, so size - 1 below cannot wrap.
    if (int32_t(a[2]) <= 0)
        return 0;
    WindowRequest r = window_request(WindowAction::GetTitle);
    if (!r.done)
        return 0;
    std::string text = r.text;
    // With size 4 the title "Hello" is cut to "Hel", which fills the buffer with its zero, and 3
    // is returned.
    if (text.size() >= a[2])
        text.resize(a[2] - 1);
    // Only the bytes really written are asked for, so a program may state a size larger than its
    // accessible buffer as long as the title fits.
    uint8_t* out = program_bytes(a[1], uint32_t(text.size()) + 1, true);
    if (!out)
        return fail(ERROR_NOACCESS);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return uint32_t(text.size());
}

uint32_t get_window_rect(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    WindowRequest r = window_request(WindowAction::GetFrame);
    if (!r.done)
        return 0;
    return write_words(a[1], r.values, 4) ? 1 : fail(ERROR_NOACCESS);
}

uint32_t get_client_rect(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    int32_t width, height;
    client_size(width, height);
    // Client coordinates start at the client area's own corner, so right and bottom equal width
    // and height.
    int32_t const rect[4] = { 0, 0, width, height };
    return write_words(a[1], rect, 4) ? 1 : fail(ERROR_NOACCESS);
}

uint32_t get_system_metrics(uint32_t const* a)
{
    constexpr uint32_t SCREEN_WIDTH = 0, SCREEN_HEIGHT = 1;
    if (a[0] != SCREEN_WIDTH && a[0] != SCREEN_HEIGHT)
        return 0;
    WindowRequest r = window_request(WindowAction::Desktop);
    // The metric number doubles as the index into the host's answer, which is why every number but
    // 0 and 1 is turned away above.
    return r.done ? uint32_t(r.values[a[0]]) : 0;
}

// ShowWindow: whether the window was visible before, which it always is
// while the program runs.
uint32_t show_window(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    WindowRequest r { WindowAction::Show };
    // Any command other than 0 is passed on as 1, so the different ways of showing a window are
    // not told apart.
    r.values[0] = a[1] != 0;
    request_window(r);
    return 1;
}

uint32_t set_frame(int32_t x, int32_t y, int32_t width, int32_t height)
{
    WindowRequest r { WindowAction::SetFrame };
    r.values[0] = x, r.values[1] = y, r.values[2] = width, r.values[3] = height;
    request_window(r);
    return r.done ? 1 : 0;
}

uint32_t move_window(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    // The sixth argument, the repaint flag, is not used.
    return set_frame(int32_t(a[1]), int32_t(a[2]), int32_t(a[3]), int32_t(a[4]));
}

uint32_t set_window_pos(uint32_t const* a)
{
    constexpr uint32_t NO_SIZE = 1, NO_MOVE = 2;
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    // The current frame supplies the position when NO_MOVE is set. The second argument, the place
    // in the window order, is not used.
    WindowRequest frame = window_request(WindowAction::GetFrame);
    if (!frame.done)
        return 0;
    int32_t* v = frame.values;
    int32_t x = a[6] & NO_MOVE ? v[0] : int32_t(a[2]);
    int32_t y = a[6] & NO_MOVE ? v[1] : int32_t(a[3]);
    // A size of -1 stands for keeping the present one: flags 1 with position (10, 20) request the
    // frame 10, 20, -1, -1.
    int32_t width = a[6] & NO_SIZE ? -1 : int32_t(a[4]);
    int32_t height = a[6] & NO_SIZE ? -1 : int32_t(a[5]);
    return set_frame(x, y, width, height);
}

uint32_t invalidate_window_rect(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    int32_t width, height;
    client_size(width, height);
    // The whole client area is the default and stays in force when the rectangle's address is
    // null; otherwise read_words replaces all four values.
    int32_t rect[4] = { 0, 0, width, height };
    if (a[1] && !read_words(a[1], rect, 4))
        return fail(ERROR_NOACCESS);
    invalidate_rect(rect[0], rect[1], rect[2], rect[3]);
    return 1;
}

uint32_t update_window(uint32_t const* a)
{
    // Only the handle is checked; no drawing is started from here.
    return is_window(a[0]) ? 1 : fail(ERROR_INVALID_WINDOW_HANDLE);
}

uint32_t get_foreground_window(uint32_t const*)
{
    // The program's own window is reported whatever window really has the focus.
    return handle::WINDOW;
}

uint32_t get_dc(uint32_t const* a)
{
    return is_window(a[0]) ? handle::WINDOW_DC : fail(ERROR_INVALID_WINDOW_HANDLE);
}

uint32_t release_dc(uint32_t const* a)
{
    // The context is a fixed handle, so there is nothing to free and the window argument is not
    // checked.
    return a[1] == handle::WINDOW_DC ? 1 : 0;
}

// PostMessageA and SendMessageA: the window's own messages make the events
// the window would make of them; the result of each is 0.
uint32_t deliver(uint32_t const* a)
{
    if (!is_window(a[0]))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    // The message number and its two parameters travel as they are. The return value tells only
    // whether the host carried out the request; post_message passes that on, while send_message
    // drops it.
    WindowRequest r { WindowAction::Message };
    r.values[0] = int32_t(a[1]), r.values[1] = int32_t(a[2]), r.values[2] = int32_t(a[3]);
    request_window(r);
    return r.done;
}

uint32_t post_message(uint32_t const* a)
{
    return deliver(a) ? 1 : 0;
}

uint32_t send_message(uint32_t const* a)
{
    deliver(a);
    return 0;
}

// MessageBoxA(window, text, caption, type): the caption and the text go to
// standard error and the box's default button is the answer.
// FIXME: a real box in the window host.
uint32_t message_box(uint32_t const* a)
{
    std::string text, caption;
    // A text that cannot be read is no error here: the line is still printed and a button still
    // returned.
    program_text(a[1], 4096, text);
    program_text(a[2], 256, caption);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // The buttons of each box type, in order, by their result codes.
    static constexpr uint8_t buttons[7][3] = {
        { 1, 0, 0 }, { 1, 2, 0 }, { 3, 4, 5 }, { 6, 7, 2 }, { 6, 7, 0 }, { 4, 2, 0 }, { 2, 10, 11 },
    };
    // The low four bits choose the row and bits 8 to 11 the default button. For 0x104 that is row
    // 4, button 1, so the answer is 7.
    uint32_t type = a[3] & 15;
    uint32_t button = (a[3] >> 8) & 15;
    if (type >= 7)
        type = 0;
    // A default button the box does not have falls back to the first: 0x201 asks for the third
    // button of a box with two and gets 1.
    if (button >= 3 || buttons[type][button] == 0)
        button = 0;
    return buttons[type][button];
}

// ---- the shadow screen's pixels ---------------------------------------------

constexpr uint32_t CLR_INVALID = 0xFFFFFFFF;

// Colour values of the system are 0x00BBGGRR; the screen's are 0x00RRGGBB.
uint32_t swap_red_blue(uint32_t c)
{
    // The exchange is its own inverse, so one function serves both directions: 0x112233 becomes
    // 0x332211 and back. The top byte is dropped.
    return (c & 0x00FF00) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
}

// Shared by set_pixel and get_pixel, whose first three arguments are context, x and y. The screen
// must exist before its size is asked for, and the signed comparisons refuse coordinates such as
// 0xFFFFFFFF, which is -1. Both contexts address the same pixels from the same origin.
bool on_screen(uint32_t const* a)
{
    bool context = a[0] == handle::SCREEN_DC || a[0] == handle::WINDOW_DC;
    return context && g_shadow_screen.exists() && int32_t(a[1]) >= 0 && int32_t(a[2]) >= 0
        && int32_t(a[1]) < g_shadow_screen.width() && int32_t(a[2]) < g_shadow_screen.height();
}

uint32_t set_pixel(uint32_t const* a)
{
    if (!on_screen(a))
        return CLR_INVALID;
    int32_t x = int32_t(a[1]), y = int32_t(a[2]);
    g_shadow_screen.row(y)[x] = swap_red_blue(a[3] & 0xFFFFFF);
    // The pixel is written straight into the shadow screen, so its one-pixel rectangle has to be
    // reported as changed; right and bottom lie one past it.
    invalidate_rect(x, y, x + 1, y + 1);
    return a[3] & 0xFFFFFF;
}

uint32_t get_pixel(uint32_t const* a)
{
    if (!on_screen(a))
        return CLR_INVALID;
    return swap_red_blue(g_shadow_screen.row(int32_t(a[2]))[a[1]] & 0xFFFFFF);
}

uint32_t time_get_time(uint32_t const*)
{
    // This is the clock TIME is derived from, without its division by 10 and its offset.
    return tick_count();
}

// Each entry gives the name, the number of arguments and the handler. Handlers index their
// arguments without a check, so the number must cover the highest index used: set_window_pos reads
// a[6] and needs 7. Arguments a handler ignores are counted too, as for MoveWindow.
constexpr Compatibility s_user32[] = {
    { "ClientToScreen", 2, client_to_screen },
    { "GetAsyncKeyState", 1, get_async_key_state },
    { "GetClientRect", 2, get_client_rect },
    { "GetCursorPos", 1, get_cursor_pos },
    { "GetDC", 1, get_dc },
    { "GetForegroundWindow", 0, get_foreground_window },
    { "GetKeyState", 1, get_key_state },
    { "GetSystemMetrics", 1, get_system_metrics },
    { "GetWindowRect", 2, get_window_rect },
    { "GetWindowTextA", 3, get_window_text },
    { "InvalidateRect", 3, invalidate_window_rect },
    { "MessageBoxA", 4, message_box },
    { "MoveWindow", 6, move_window },
    { "PostMessageA", 4, post_message },
    { "ReleaseDC", 2, release_dc },
    { "ScreenToClient", 2, screen_to_client },
    { "SendMessageA", 4, send_message },
    { "SetCursorPos", 2, set_cursor_pos },
    { "SetWindowPos", 7, set_window_pos },
    { "SetWindowTextA", 2, set_window_text },
    { "ShowWindow", 2, show_window },
    { "UpdateWindow", 1, update_window },
};

constexpr Compatibility s_gdi32[] = {
    { "GetPixel", 3, get_pixel },
    { "SetPixel", 4, set_pixel },
};

constexpr Compatibility s_winmm[] = {
    { "timeGetTime", 0, time_get_time },
};

}

// Each module points into its table above, which lasts for the whole run, and takes its count from
// the array, so a new entry needs no change here.
CompatibilityModule const g_user32 { "USER32", s_user32, uint32_t(std::size(s_user32)) };
CompatibilityModule const g_gdi32 { "GDI32", s_gdi32, uint32_t(std::size(s_gdi32)) };
CompatibilityModule const g_winmm { "WINMM", s_winmm, uint32_t(std::size(s_winmm)) };

}
