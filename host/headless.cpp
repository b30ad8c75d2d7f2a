// The headless host: no window. Standard input is typed on the keyboard and
// the text output is copied to standard output (the VDU driver's filter).

#include "host/window.h"

#include "core/memory.h"
#include "host/audio.h"
#include "host/events.h"
#include "host/keyboard.h"
#include "screen/vdu.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace zub {

namespace {

// The stand-in window: its title, its outer position (the client area is
// the same rectangle) and the pointer's screen position.
struct StandIn {
    char title[256] = "";
    int32_t x = 0, y = 0;
    int32_t pointer_x = 0, pointer_y = 0;
};
StandIn s_stand_in;

void headless_window_request(WindowRequest& request)
{
    int32_t width, height;
    client_size(width, height);
    int32_t* v = request.values;
    request.done = true;
    switch (request.action) {
    case WindowAction::GetTitle:
        std::memcpy(request.text, s_stand_in.title, sizeof request.text);
        break;
    case WindowAction::SetTitle:
        std::memcpy(s_stand_in.title, request.text, sizeof request.text);
        s_stand_in.title[sizeof s_stand_in.title - 1] = 0;
        break;
    case WindowAction::GetFrame:
        v[0] = s_stand_in.x, v[1] = s_stand_in.y, v[2] = s_stand_in.x + width, v[3] = s_stand_in.y + height;
        break;
    case WindowAction::GetClient:
        v[0] = s_stand_in.x, v[1] = s_stand_in.y, v[2] = width, v[3] = height;
        break;
    case WindowAction::SetFrame:
        s_stand_in.x = v[0], s_stand_in.y = v[1];
        break;
    case WindowAction::GetPointer:
        v[0] = s_stand_in.pointer_x, v[1] = s_stand_in.pointer_y, v[2] = 0;
        break;
    case WindowAction::SetPointer:
        s_stand_in.pointer_x = v[0], s_stand_in.pointer_y = v[1];
        break;
    case WindowAction::Desktop:
        v[0] = 1600, v[1] = 1200;
        break;
    case WindowAction::Message:
        if (deliver_window_message(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])))
            request_close();
        break;
    case WindowAction::Show:
    case WindowAction::PointerShape:
        break;
    }
}

std::atomic<bool> s_stop_reader { false };

// Waits until [ready] holds or the reader is told to stop; false then.
template<typename Ready>
bool wait_until(Ready ready)
{
    while (!ready()) {
        if (s_stop_reader.load(std::memory_order_relaxed))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Types one byte of standard input. Unlike a real keyboard the reader waits
// for room rather than losing keys, and it presses Escape only once the
// program has taken the keys typed before it, so the run does not depend
// on timing.
bool type_byte(uint8_t byte)
{
    if (byte == 27) {
        if (!wait_until(key_queue_empty))
            return false;
        press_escape();
        return true;
    }
    if (!wait_until(key_queue_has_room))
        return false;
    queue_key(byte == 10 ? 13 : byte);
    return true;
}

void read_standard_input()
{
    uint8_t buffer[256];
    while (!s_stop_reader.load(std::memory_order_relaxed)) {
        pollfd ready { 0, POLLIN, 0 };
        int r = poll(&ready, 1, 20);
        if (r == 0 || (r < 0 && errno == EINTR))
            continue;
        if (r < 0)
            break;
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (!type_byte(buffer[i]))
                return;
        }
    }
    set_input_ended();
}

}

int run_headless(WindowStart const& start)
{
    int32_t width = start.width > 0 ? start.width : DEFAULT_CLIENT_WIDTH;
    int32_t height = start.height > 0 ? start.height : DEFAULT_CLIENT_HEIGHT;
    char const* failure = nullptr;
    if (!create_screen_resources(std::min(width, SHADOW_WIDTH), std::min(height, SHADOW_HEIGHT), &failure)) {
        show_host_failure(failure);
        return 0;
    }
    publish_host_handles();
    set_window_request_handler(headless_window_request);
    set_host_waker(nullptr);
    set_caret_refresh_handler(nullptr);
    set_resize_handler(nullptr);
    set_headless_output(true);

    configure_audio(start.audio_file.empty() ? AudioOutput::Drop : AudioOutput::File, start.audio_file);
    s_stop_reader = false;
    std::thread reader(read_standard_input);
    if (!start_interpreter_thread(start.no_program)) {
        show_host_failure("Cannot start the interpreter thread");
    } else {
        using clock = std::chrono::steady_clock;
        constexpr auto TICK = std::chrono::milliseconds(250);
        auto next_tick = clock::now() + TICK;
        for (;;) {
            wait_for_host_work(next_tick);
            serve_requests();
            auto now = clock::now();
            if (now >= next_tick) {
                host_timer_tick();
                next_tick += TICK;
                if (next_tick <= now)
                    next_tick = now + TICK;
            }
            if (take_close_request() || interpreter_thread_ended())
                break;
        }
        stop_interpreter_thread(nullptr);
        write_inspection_files(start);
    }
    if (!finish_audio())
        show_host_failure("Cannot write the audio file");
    s_stop_reader = true;
    reader.join();
    flush_output();
    set_headless_output(false);
    destroy_screen_resources();
    return 0;
}

}
