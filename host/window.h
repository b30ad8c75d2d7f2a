#pragma once
// The window and the interpreter thread.
//
// The main thread owns the window (or, headless, the stand-in for it), the
// shadow screen, the character map, the palette, the caret, the 250 ms timer
// and the message loop. It starts the interpreter thread once its resources
// exist; the interpreter thread runs the program and asks the main thread for
// the things only it may do through the requests below.

#include <cstdint>
#include <string>

namespace zub {

enum class HostKind : uint8_t { Window, Headless };

struct WindowStart {
    HostKind kind = HostKind::Window;
    std::string title = "(untitled)";
    int32_t width = INT32_MIN;  // outer size; INT32_MIN lets the host choose
    int32_t height = INT32_MIN;
    int32_t show = 1;           // trailer show command
    bool no_program = false;
};

// Runs the host on the calling (main) thread: creates the window and its
// resources from [start], starts the interpreter thread, runs the message loop
// until the window has been destroyed and the interpreter thread has ended.
// Returns the process exit code.
int run_window(WindowStart const& start);

// True when no window can be opened here (no display).
bool display_available();

HostKind host_kind();

// Requests of the interpreter thread.

// Commits interpreter memory up to [top] (sent, waits). Returns the new
// committed top, or 0 on failure.
uint32_t request_commit(uint32_t top);

// Re-creates and places the caret from the VDU variables (sent, waits).
void request_caret_refresh();

// Asks the window to destroy itself (posted).
void request_close();

// Marks the rectangle [x0,y0)-[x1,y1) of the shadow screen as changed, so
// the window repaints it.
void invalidate_rect(int x0, int y0, int x1, int y1);

}
