#pragma once
// The window and the interpreter thread.
//
// The main thread owns the window (or, headless, the stand-in for it), the
// shadow screen, the character map, the palette, the caret, the 250 ms timer
// and the message loop. It starts the interpreter thread once its resources
// exist; the interpreter thread runs the program and asks the main thread for
// the things only it may do through the requests below.

#include "core/host.h"
#include "core/surface.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace zub {


struct WindowStart {
    HostKind kind = HostKind::Window;
    std::string title = "(untitled)";
    int32_t width = INT32_MIN;  // outer size; INT32_MIN lets the host choose
    int32_t height = INT32_MIN;
    int32_t show = 1;           // trailer show command
    bool no_program = false;
    // Inspection: when not empty, the visible screen is written to this
    // file as a PNG, and the screen's text to that one, when the run ends.
    std::string snapshot_file;
    std::string dump_text_file;
    // When not empty, the sound is written to this WAV file instead of
    // being played.
    std::string audio_file;
};

// The client area a window starts with when the trailer leaves the size to
// the host, and the size of the headless screen.
constexpr int32_t DEFAULT_CLIENT_WIDTH = 640;
constexpr int32_t DEFAULT_CLIENT_HEIGHT = 512;

// Runs the host on the calling (main) thread: creates the window and its
// resources from [start], starts the interpreter thread, runs the message loop
// until the window has been destroyed and the interpreter thread has ended.
// Returns the process exit code.
int run_window(WindowStart const& start);

// True when a window can be opened here (a display is reachable). Leaves the
// video subsystem initialised for run_window.
bool display_available();

// Host internals shared by the window host, the headless host and the
// interpreter thread.

// Runs the headless host: the same two threads and screen in memory, no
// window; keys come from standard input, the text output goes to standard
// output. Returns the process exit code.
int run_headless(WindowStart const& start);

// Creates the shadow screen (white), the character map, the palette, the
// default font and the geometry W, H, CW, CH for a client area of
// [width] x [height]. On failure returns false with [failure] set to the
// message to show.
bool create_screen_resources(int32_t width, int32_t height, char const** failure);
void destroy_screen_resources();

// Writes the host's object handles into the system variables @memhdc%,
// @hpal%, @hwnd%, @hcsr% (the arrow) and @ispal% (0).
void publish_host_handles();

// Records the client area size after a resize (main thread).
void set_client_size(int32_t width, int32_t height);

// Starts the interpreter thread with [no_program]; false when it cannot.
bool start_interpreter_thread(bool no_program);

// True once the interpreter thread has ended (or was never started).
bool interpreter_thread_ended();

// Main-loop side of the requests: answers a sent request, if one waits.
void serve_requests();

// Takes a posted close request.
bool take_close_request();

// How the interpreter thread wakes the main loop when it makes a request
// (the window host pushes an event; unset, the host's wait is woken).
void set_host_waker(void (*waker)());

// Headless main loop: waits until a request is made or [deadline] passes.
void wait_for_host_work(std::chrono::steady_clock::time_point deadline);

// What the window does with a caret refresh (main thread).
void set_caret_refresh_handler(void (*handler)());

// What the window does with a resize request (main thread).
void set_resize_handler(void (*handler)(int32_t width, int32_t height));

// What the window does with a window request (main thread).
void set_window_request_handler(void (*handler)(WindowRequest& request));

// Writes the files of [start]'s inspection options (at the end of a run,
// after the interpreter thread has ended).
void write_inspection_files(WindowStart const& start);

// The 250 ms timer tick: teletext flash due, and the ON TIME hook.
void host_timer_tick();

// The close box (or Alt+F4): true when the window is to be destroyed, false
// when an ON CLOSE handler takes the event instead.
bool host_close_box();

// Window destruction: sets quit requested and waits for the interpreter
// thread to clear the host flags and end, sleeping 10 ms at a time and
// answering sent requests meanwhile; [pump] is run at each step.
void stop_interpreter_thread(void (*pump)());

// Shows a failure message of the window host: a message box when a window
// exists, standard error headless.
void show_host_failure(char const* text);

}
