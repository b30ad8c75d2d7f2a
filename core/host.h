#pragma once
// What the floors below the host ask of it: the window's redraws, caret and
// size, memory commits, closing, and the keyboard. host/ implements these
// (the window, the headless host and the keyboard module); everything else
// reaches the host only through this header.

#include "core/surface.h"

#include <cstdint>
#include <optional>

namespace zub {

// The kind of host running: a real window, or the headless stand-in (keys
// from standard input, text to standard output).
enum class HostKind : uint8_t { Window, Headless };

HostKind host_kind();

// Requests of the interpreter thread. Outside a running host (unit tests)
// they are carried out at once on the calling thread.

// Commits interpreter memory up to [top] (sent, waits). Returns the new
// committed top, or 0 on failure.
uint32_t request_commit(uint32_t top);

// Re-creates the caret from the VDU variables (sent, waits). The caret's
// position follows text_x and text_y by itself; a refresh is needed after
// cursor_start, cursor_end or CW change.
void request_caret_refresh();

// Resizes the window so that its client area is [width] x [height], its
// top-left corner staying where it is (sent, waits). The client size that
// VDU 26 reads follows.
void request_resize(int32_t width, int32_t height);

// Asks the window to destroy itself (posted).
void request_close();

// The audio output, which pulls the synthesiser's samples (system/sound.h):
// the audio device, or a timer taking them as fast as a device would.
// Opening starts the pulling and closing stops it (posted, no wait); when
// the host has no output at all, both do nothing.
void request_sound_open();
void request_sound_close();

// True while the audio output is pulling samples.
bool sound_output_open();

// The client area's current size, which VDU 26 reads.
void client_size(int32_t& width, int32_t& height);

// Marks the rectangle [x0,y0)-[x1,y1) of the shadow screen as changed, so
// the window repaints it.
void invalidate_rect(int x0, int y0, int x1, int y1);

inline void invalidate_rect(Rect const& r)
{
    invalidate_rect(r.left, r.top, r.right, r.bottom);
}

// The handles the system variables hold and the system functions
// recognise: small values naming the host's objects, never host pointers.
namespace handle {
constexpr uint32_t WINDOW = 0x10010;        // @hwnd%
constexpr uint32_t SCREEN_DC = 0x10020;     // @memhdc%: the shadow screen
constexpr uint32_t PALETTE = 0x10030;       // @hpal%
constexpr uint32_t WINDOW_DC = 0x10040;     // GetDC of the window
constexpr uint32_t POINTER = 0x10100;       // + the shape (1 arrow .. 4 cross)
}

// The window as the system functions see it. Each request is sent to the
// main thread, which carries it out on the window (or, headless, on a
// stand-in: a client area of the screen's size at 0,0 on a 1600x1200
// desktop, a pointer that stays where it is put and no button down), and
// waits. Positions are in pixels; the client's are from its top-left corner.
enum class WindowAction : uint8_t {
    GetTitle,     // text <- the title
    SetTitle,     // text -> the title
    GetFrame,     // values <- the outer rectangle left, top, right, bottom
    GetClient,    // values <- the client area's screen position x, y and size w, h
    SetFrame,     // values -> outer position x, y and size w, h (a size of -1 keeps it)
    Show,         // values[0] -> 0 hide, else show
    GetPointer,   // values <- screen x, y and buttons (1 left, 2 right, 4 middle)
    SetPointer,   // values -> screen x, y
    PointerShape, // values[0] -> the pointer shape: 0 none, 1 arrow, 2 text beam,
                  // 3 hourglass, 4 cross
    Desktop,      // values <- the desktop's width and height
    Message,      // values -> message number, wParam, lParam, sent to the window
};

struct WindowRequest {
    WindowAction action;
    bool done = false; // set by the host when it could carry the request out
    int32_t values[4] {};
    char text[256] {};
};

void request_window(WindowRequest& request);

// Key codes of the editing and cursor keys.
namespace key {
constexpr uint8_t HOME = 130;
constexpr uint8_t END = 131;
constexpr uint8_t PAGE_UP = 132;
constexpr uint8_t PAGE_DOWN = 133;
constexpr uint8_t INSERT = 134;
constexpr uint8_t DELETE = 135;
constexpr uint8_t LEFT = 136;
constexpr uint8_t RIGHT = 137;
constexpr uint8_t DOWN = 138;
constexpr uint8_t UP = 139;
constexpr uint8_t WHEEL_TOWARDS = 140;
constexpr uint8_t WHEEL_AWAY = 141;
constexpr uint8_t F0 = 144;        // Fn is F0 + n
constexpr uint8_t SHIFT_TAB = 155;
constexpr uint8_t ESCAPE = 27;
}

// Empties the queue and cancels a function-key replay.
void flush_key_queue();

// Reads a character without waiting: the next character of a function-key
// replay, else the next code of the queue with function-key replacement.
std::optional<uint8_t> read_key();

// Reads a character, waiting without a time limit (GET, GET$, the line
// editor, the end of a run): sleeps 20 ms at a time and polls. Returns 27
// when Escape is pending (the flag stays set for the interpreter's poll) or
// quit has been requested. Headless, once standard input has ended and the
// queue is empty, it acts as the Escape key: Escape becomes pending (unless
// disabled) and 27 is returned.
uint8_t wait_key();

// INKEY(n): for n >= 0 the code read within n centiseconds, or -1; for
// n < 0 TRUE (-1) when key -n is held down, else FALSE.
int32_t inkey(int32_t n);

// INKEY$(n): the character read, or empty. For n < 0 empty when key -n is
// held down, else character 0.
std::optional<uint8_t> inkey_character(int32_t n);

// Headless: true once standard input has ended.
bool input_ended();

// True when the live key state can be read (the window host); headless no
// key is ever down.
bool keyboard_state_available();

// Whether the key of virtual-key code [vk] is held down now, and (Caps Lock,
// Num Lock) whether it is toggled on; headless neither ever is.
bool virtual_key_down(uint32_t vk);
bool virtual_key_toggled(uint32_t vk);

// The pause keys: Pause, or Shift and Ctrl together, held down.
bool pause_keys_down();

// Either Shift key held down.
bool shift_down();

// One poll of a wait on the interpreter thread (the pause keys, paged mode,
// the waiting reads): runs the installed poll and returns true when the wait
// is to end because Escape is pending or quit has been requested.
bool poll_during_wait();

// *KEY n [string]: sets function-key string n (error 251 "Bad key" for n of
// 24 or more, 253 "Bad string" when the string is cut short).
void key_command(uint8_t const* args);

// *FX a [,] b: 15 empties the keyboard queue (b = 0 also silences the
// sound), 21 with b = 0 empties it and with b = 4..7 empties the queue of
// sound channel b - 4; others do nothing.
void fx_command(uint8_t const* args);

// *ESC [ON | OFF]: enables or disables the Escape key.
void esc_command(uint8_t const* args);

}
