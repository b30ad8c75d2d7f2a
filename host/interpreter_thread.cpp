// The interpreter thread, the requests it makes of the main thread, and the
// resources and events both hosts share.

#include "host/window.h"

#include "core/memory.h"
#include "core/palette.h"
#include "engine/interpreter.h"
#include "host/events.h"
#include "host/fault.h"
#include "host/keyboard.h"
#include "screen/font.h"
#include "screen/teletext.h"
#include "screen/vdu.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>

namespace zub {

namespace {

// The native stack of the interpreter thread: reserved, not committed, so
// it costs nothing until it is used. FN recursion takes about 2 KB of it a
// level against as little as 8 bytes of BASIC stack, so it is reserved
// large enough that the interpreter memory, as for PROC, is what limits
// the depth; the interpreter guards its own recursion depth inside it
// (g_native_stack_limit). Where that much cannot be reserved, less is.
constexpr size_t INTERPRETER_STACK_SIZE = size_t(64) << 30;
constexpr size_t SMALLEST_STACK_SIZE = size_t(64) << 20;
// No-access pages below the stack, so that running off its end faults.
constexpr size_t STACK_GUARD_SIZE = 64 * 1024;

void* s_stack = nullptr;
size_t s_stack_size = 0;

bool reserve_native_stack()
{
    for (size_t size = INTERPRETER_STACK_SIZE; size >= SMALLEST_STACK_SIZE; size /= 2) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (p == MAP_FAILED)
            continue;
        mprotect(p, STACK_GUARD_SIZE, PROT_NONE);
        s_stack = p;
        s_stack_size = size;
        return true;
    }
    return false;
}

void release_native_stack()
{
    if (s_stack)
        munmap(s_stack, s_stack_size);
    s_stack = nullptr;
    s_stack_size = 0;
}

enum class RequestKind : uint8_t { None, Commit, CaretRefresh, Resize, Window };

// The one slot for a sent request: there is only one interpreter thread, and
// it waits until the main thread has answered.
struct RequestSlot {
    std::mutex mutex;
    std::condition_variable answered;
    std::condition_variable work; // wakes the headless main loop
    RequestKind kind = RequestKind::None;
    uint32_t argument = 0;
    uint32_t result = 0;
    bool done = false;
};
// Never destroyed: when the display goes away, the X library ends the
// process from the main thread while the interpreter thread may still wait
// here, and destroying a condition variable with a waiter never returns.
RequestSlot& s_slot = *new RequestSlot;

std::atomic<bool> s_close_requested { false };
std::atomic<bool> s_thread_running { false };
std::atomic<bool> s_thread_ended { true };
pthread_t s_thread;
bool s_no_program = false;
void (*s_waker)() = nullptr;
void (*s_caret_refresh)() = nullptr;
void (*s_resize)(int32_t, int32_t) = nullptr;
void (*s_window_request)(WindowRequest&) = nullptr;
WindowRequest* s_window_pending = nullptr;
std::atomic<int32_t> s_client_width { DEFAULT_CLIENT_WIDTH };
std::atomic<int32_t> s_client_height { DEFAULT_CLIENT_HEIGHT };

void wake_host()
{
    s_slot.work.notify_all();
    if (s_waker)
        s_waker();
}

thread_local bool t_interpreter_thread = false;

bool on_interpreter_thread()
{
    return t_interpreter_thread;
}

uint32_t answer(RequestKind kind, uint32_t argument)
{
    switch (kind) {
    case RequestKind::Commit:
        return commit_interpreter_memory(argument);
    case RequestKind::CaretRefresh:
        if (s_caret_refresh)
            s_caret_refresh();
        return 0;
    case RequestKind::Resize: {
        // The size asked for is the client size until the window reports
        // the one it really got.
        int32_t width = int32_t(argument >> 16), height = int32_t(argument & 0xFFFF);
        set_client_size(width, height);
        if (s_resize)
            s_resize(width, height);
        return 0;
    }
    case RequestKind::Window:
        if (s_window_request && s_window_pending)
            s_window_request(*s_window_pending);
        return 0;
    case RequestKind::None:
        break;
    }
    return 0;
}

// Sends a request to the main thread and waits for its answer. Anywhere but
// on the running interpreter thread the request is answered at once.
uint32_t send_request(RequestKind kind, uint32_t argument)
{
    if (!on_interpreter_thread())
        return answer(kind, argument);
    std::unique_lock lock(s_slot.mutex);
    s_slot.kind = kind;
    s_slot.argument = argument;
    s_slot.done = false;
    lock.unlock();
    wake_host();
    lock.lock();
    s_slot.answered.wait(lock, [] { return s_slot.done; });
    return s_slot.result;
}

// The poll of the waiting reads: the teletext flash goes on while the
// program waits for a key. (Quit and Escape end the wait; the statement
// loop's poll acts on them.)
void wait_poll()
{
    if (host_flags() & host_flag::FLASH) {
        clear_host_flags(host_flag::FLASH);
        if (teletext_mode())
            teletext_flash();
    }
}

void* interpreter_thread_main(void*)
{
    set_key_wait_poll(wait_poll);
    // The position of the thread's own stack, for code the program calls.
    t_interpreter_thread = true;
    install_fault_handler();
    uint32_t marker = 0;
    set_vb_word(vb::NATIVE_STACK, address_value(&marker));
    uint32_t base = g_memory.base;
    try {
        interpreter_entry(base, base + WORKSPACE_SIZE, g_memory.committed_top.load(), s_no_program);
    } catch (...) {
        // Nothing may cross the thread's edge; the interpreter catches its
        // own errors, so this is a fault of the engine.
        std::fprintf(stderr, "zubrun: the interpreter stopped with an unhandled exception\n");
    }
    __atomic_store_n(&g_variable_block[vb::HOST_FLAGS], 0, __ATOMIC_RELEASE);
    s_thread_ended.store(true, std::memory_order_release);
    wake_host();
    return nullptr;
}

}

uint32_t request_commit(uint32_t top)
{
    return send_request(RequestKind::Commit, top);
}

void request_caret_refresh()
{
    send_request(RequestKind::CaretRefresh, 0);
}

void request_resize(int32_t width, int32_t height)
{
    send_request(RequestKind::Resize, uint32_t(width & 0xFFFF) << 16 | uint32_t(height & 0xFFFF));
}

void request_window(WindowRequest& request)
{
    request.done = false;
    s_window_pending = &request;
    send_request(RequestKind::Window, 0);
    s_window_pending = nullptr;
}

void set_window_request_handler(void (*handler)(WindowRequest& request))
{
    s_window_request = handler;
}

void request_close()
{
    s_close_requested.store(true, std::memory_order_release);
    wake_host();
}

void client_size(int32_t& width, int32_t& height)
{
    width = s_client_width.load(std::memory_order_relaxed);
    height = s_client_height.load(std::memory_order_relaxed);
}

void set_client_size(int32_t width, int32_t height)
{
    s_client_width.store(width, std::memory_order_relaxed);
    s_client_height.store(height, std::memory_order_relaxed);
}

bool create_screen_resources(int32_t width, int32_t height, char const** failure)
{
    if (!g_shadow_screen.create(SHADOW_WIDTH, SHADOW_HEIGHT)) {
        *failure = "Cannot create bitmap for shadow screen";
        return false;
    }
    g_character_map = static_cast<uint8_t*>(std::malloc(MAP_SIZE));
    if (!g_character_map) {
        g_shadow_screen.destroy();
        *failure = "Cannot create screen character map";
        return false;
    }
    std::memset(g_character_map, ' ', MAP_SIZE);
    Font const& font = default_font();
    g_geometry.cell_width = font.cell_width();
    g_geometry.cell_height = font.cell_height();
    reset_palette();
    g_geometry.width = width;
    g_geometry.height = height;
    set_client_size(width, height);
    return true;
}

void destroy_screen_resources()
{
    g_shadow_screen.destroy();
    std::free(g_character_map);
    g_character_map = nullptr;
}

void publish_host_handles()
{
    set_vb_word(912, handle::WINDOW);                      // @hwnd%
    set_vb_word(836, handle::SCREEN_DC);                   // @memhdc%
    set_vb_word(898, handle::PALETTE);                     // @hpal%
    set_vb_word(940, handle::POINTER + 1);                 // @hcsr%: the arrow
    set_vb_word(955, 0);                                   // @ispal%: not palette-based
}

bool start_interpreter_thread(bool no_program)
{
    s_no_program = no_program;
    s_close_requested = false;
    if (!reserve_native_stack())
        return false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, static_cast<char*>(s_stack) + STACK_GUARD_SIZE, s_stack_size - STACK_GUARD_SIZE);
    s_thread_ended = false;
    s_thread_running = true;
    bool ok = pthread_create(&s_thread, &attributes, interpreter_thread_main, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (!ok) {
        s_thread_running = false;
        s_thread_ended = true;
        release_native_stack();
    }
    return ok;
}

bool interpreter_thread_ended()
{
    return s_thread_ended.load(std::memory_order_acquire);
}

void serve_requests()
{
    std::lock_guard lock(s_slot.mutex);
    if (s_slot.kind == RequestKind::None || s_slot.done)
        return;
    s_slot.result = answer(s_slot.kind, s_slot.argument);
    s_slot.kind = RequestKind::None;
    s_slot.done = true;
    s_slot.answered.notify_all();
}

bool take_close_request()
{
    return s_close_requested.exchange(false, std::memory_order_acq_rel);
}

void set_host_waker(void (*waker)())
{
    s_waker = waker;
}

void wait_for_host_work(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(s_slot.mutex);
    s_slot.work.wait_until(lock, deadline, [] {
        return (s_slot.kind != RequestKind::None && !s_slot.done) || s_close_requested.load() || s_thread_ended.load();
    });
}

void set_caret_refresh_handler(void (*handler)())
{
    s_caret_refresh = handler;
}

void set_resize_handler(void (*handler)(int32_t width, int32_t height))
{
    s_resize = handler;
}

void host_timer_tick()
{
    set_host_flags(host_flag::FLASH);
    queue_event(vb::ON_TIME, message::TIMER, TIMER_ID, 0);
}

bool host_close_box()
{
    if (vb_word(vb::ON_CLOSE) == 0)
        return true;
    queue_event(vb::ON_CLOSE, message::CLOSE, 0, 0);
    return false;
}

void stop_interpreter_thread(void (*pump)())
{
    if (!s_thread_running.load())
        return;
    if (!interpreter_thread_ended()) {
        set_host_flags(host_flag::QUIT);
        while (host_flags() != 0 && !interpreter_thread_ended()) {
            serve_requests();
            if (pump)
                pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The thread ends right after clearing the flags; keep answering until
    // it has.
    while (!interpreter_thread_ended()) {
        serve_requests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pthread_join(s_thread, nullptr);
    release_native_stack();
    s_thread_running = false;
}

}
