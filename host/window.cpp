// The window host: an SDL window showing the top-left part of the shadow
// screen, with the caret drawn over it, and the message loop.

#include "host/window.h"

#include "core/memory.h"
#include "host/audio.h"
#include "host/clipboard.h"
#include "host/events.h"
#include "host/keyboard.h"
#include "host/keymap.h"
#include "host/sdl_library.h"
#include "screen/vdu.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zub {

namespace {

HostKind s_kind = HostKind::Window;
SDL_Window* s_window = nullptr;
SDL_Surface* s_shadow_view = nullptr; // the shadow screen's pixels, for blits
SDL_Cursor* s_arrow = nullptr;
uint32_t s_wake_event = 0;
bool s_focused = false;
bool s_destroy = false;

// The part of the shadow screen changed since the last paint, collected
// from the interpreter thread.
std::mutex s_dirty_mutex;
Rect s_dirty;
std::atomic<bool> s_painting { false };

// The caret: a solid block that inverts the pixels under it. Its shape is
// taken when it is created (focus, caret refresh); its position follows
// the text cursor at every paint.
struct Caret {
    bool exists = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offset = 0; // cursor_start: the first row within the cell
};
Caret s_caret;
Rect s_caret_drawn;

void create_caret()
{
    if (!s_focused) {
        s_caret.exists = false;
        return;
    }
    VduVariables const& v = vdu_variables();
    s_caret.width = g_geometry.cell_width;
    s_caret.height = int32_t(v.cursor_end) - int32_t(v.cursor_start);
    s_caret.offset = v.cursor_start;
    s_caret.exists = v.cursor_start <= 31 && s_caret.height > 0 && s_caret.width > 0;
}

Rect caret_rect()
{
    if (!s_focused || !s_caret.exists)
        return {};
    VduVariables const& v = vdu_variables();
    int32_t x = v.text_x, y = v.text_y + s_caret.offset;
    return { x, y, x + s_caret.width, y + s_caret.height };
}

SDL_Rect sdl_rect(Rect r)
{
    return { r.left, r.top, r.width(), r.height() };
}

// Copies [r] of the shadow screen to the window surface; what lies beyond
// the shadow screen shows the white background.
void restore(SDL_Surface* target, Rect r)
{
    Rect window { 0, 0, target->w, target->h };
    r = intersect(r, window);
    if (r.empty())
        return;
    Rect inside = intersect(r, g_shadow_screen.bounds());
    if (!inside.empty()) {
        SDL_Rect from = sdl_rect(inside), to = sdl_rect(inside);
        SDL_BlitSurface(s_shadow_view, &from, target, &to);
    }
    Uint32 white = SDL_MapRGB(target->format, 255, 255, 255);
    if (r.right > SHADOW_WIDTH) {
        SDL_Rect beyond = sdl_rect({ std::max(r.left, SHADOW_WIDTH), r.top, r.right, r.bottom });
        SDL_FillRect(target, &beyond, white);
    }
    if (r.bottom > SHADOW_HEIGHT) {
        SDL_Rect beyond = sdl_rect({ r.left, std::max(r.top, SHADOW_HEIGHT), std::min(r.right, SHADOW_WIDTH), r.bottom });
        SDL_FillRect(target, &beyond, white);
    }
}

void invert(SDL_Surface* target, Rect r)
{
    r = intersect(r, { 0, 0, target->w, target->h });
    if (r.empty() || target->format->BytesPerPixel != 4)
        return;
    Uint32 mask = target->format->Rmask | target->format->Gmask | target->format->Bmask;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        auto* p = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(target->pixels) + y * target->pitch) + r.left;
        for (int32_t i = 0; i < r.width(); ++i)
            p[i] ^= mask;
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
}

void repaint_all()
{
    std::lock_guard lock(s_dirty_mutex);
    s_dirty = { 0, 0, 1 << 16, 1 << 16 };
}

// The paint: copies the invalid rectangle from the shadow screen, then
// moves the caret to its place.
void paint()
{
    Rect dirty;
    {
        std::lock_guard lock(s_dirty_mutex);
        dirty = s_dirty;
        s_dirty = {};
    }
    Rect caret = caret_rect();
    bool caret_moved = caret.left != s_caret_drawn.left || caret.top != s_caret_drawn.top
        || caret.right != s_caret_drawn.right || caret.bottom != s_caret_drawn.bottom;
    if (dirty.empty() && !caret_moved)
        return;
    SDL_Surface* target = SDL_GetWindowSurface(s_window);
    if (!target)
        return;
    Rect window { 0, 0, target->w, target->h };
    SDL_Rect updates[3];
    int count = 0;
    for (Rect r : { intersect(dirty, window), intersect(s_caret_drawn, window) }) {
        if (r.empty())
            continue;
        restore(target, r);
        updates[count++] = sdl_rect(r);
    }
    Rect shown = intersect(caret, window);
    if (!shown.empty()) {
        invert(target, shown);
        updates[count++] = sdl_rect(shown);
    }
    s_caret_drawn = caret;
    if (count)
        SDL_UpdateWindowSurfaceRects(s_window, updates, count);
}

// The pointer shapes by number (1 arrow, 2 text beam, 3 hourglass, 4
// cross), made when first asked for.
SDL_Cursor* pointer_shape(int32_t shape)
{
    static SDL_Cursor* s_shapes[5] {};
    static constexpr SDL_SystemCursor s_ids[5] = { SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_ARROW,
                                                   SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_WAIT,
                                                   SDL_SYSTEM_CURSOR_CROSSHAIR };
    if (shape < 1 || shape > 4)
        return nullptr;
    if (!s_shapes[shape])
        s_shapes[shape] = shape == 1 ? s_arrow : SDL_CreateSystemCursor(s_ids[shape]);
    return s_shapes[shape];
}

void window_request(WindowRequest& request)
{
    if (!s_window)
        return;
    int32_t* v = request.values;
    int x, y, width, height;
    request.done = true;
    switch (request.action) {
    case WindowAction::GetTitle:
        std::snprintf(request.text, sizeof request.text, "%s", SDL_GetWindowTitle(s_window));
        break;
    case WindowAction::SetTitle:
        request.text[sizeof request.text - 1] = 0;
        SDL_SetWindowTitle(s_window, request.text);
        break;
    case WindowAction::GetFrame: {
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(s_window, &top, &left, &bottom, &right);
        SDL_GetWindowPosition(s_window, &x, &y);
        SDL_GetWindowSize(s_window, &width, &height);
        v[0] = x - left, v[1] = y - top, v[2] = x + width + right, v[3] = y + height + bottom;
        break;
    }
    case WindowAction::GetClient:
        SDL_GetWindowPosition(s_window, &x, &y);
        SDL_GetWindowSize(s_window, &width, &height);
        v[0] = x, v[1] = y, v[2] = width, v[3] = height;
        break;
    case WindowAction::SetFrame: {
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(s_window, &top, &left, &bottom, &right);
        SDL_SetWindowPosition(s_window, v[0] + left, v[1] + top);
        if (v[2] >= 0 && v[3] >= 0 && v[2] > left + right && v[3] > top + bottom)
            SDL_SetWindowSize(s_window, v[2] - left - right, v[3] - top - bottom);
        break;
    }
    case WindowAction::Show:
        if (v[0])
            SDL_ShowWindow(s_window);
        else
            SDL_HideWindow(s_window);
        break;
    case WindowAction::GetPointer: {
        uint32_t buttons = SDL_GetGlobalMouseState(&x, &y);
        v[0] = x, v[1] = y;
        v[2] = (buttons & SDL_BUTTON_LMASK ? 1 : 0) | (buttons & SDL_BUTTON_RMASK ? 2 : 0)
            | (buttons & SDL_BUTTON_MMASK ? 4 : 0);
        break;
    }
    case WindowAction::SetPointer:
        SDL_GetWindowPosition(s_window, &x, &y);
        SDL_WarpMouseInWindow(s_window, v[0] - x, v[1] - y);
        break;
    case WindowAction::PointerShape:
        if (SDL_Cursor* shape = pointer_shape(v[0])) {
            SDL_SetCursor(shape);
            SDL_ShowCursor(SDL_ENABLE);
        } else
            SDL_ShowCursor(SDL_DISABLE);
        break;
    case WindowAction::Message:
        if (deliver_window_message(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])))
            s_destroy = true;
        break;
    case WindowAction::Desktop: {
        SDL_Rect bounds {};
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(s_window), &bounds) != 0)
            request.done = false;
        v[0] = bounds.w, v[1] = bounds.h;
        break;
    }
    }
}

void apply_pointer_handle()
{
    static uint32_t s_applied = handle::POINTER + 1;
    uint32_t pointer = vb_word(940);
    if (pointer == s_applied)
        return;
    s_applied = pointer;
    SDL_Cursor* shape = pointer > handle::POINTER ? pointer_shape(int32_t(pointer - handle::POINTER)) : nullptr;
    if (shape) {
        SDL_SetCursor(shape);
        SDL_ShowCursor(SDL_ENABLE);
    } else
        SDL_ShowCursor(SDL_DISABLE);
}

void close_box()
{
    if (host_close_box())
        s_destroy = true;
}

// A button pressed over the window: an ON MOUSE event with the button's
// message, the buttons and modifiers held, and the client position.
void mouse_button_event(SDL_MouseButtonEvent const& button)
{
    uint32_t msg;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        msg = message::LEFT_BUTTON_DOWN;
        break;
    case SDL_BUTTON_RIGHT:
        msg = message::RIGHT_BUTTON_DOWN;
        break;
    case SDL_BUTTON_MIDDLE:
        msg = message::MIDDLE_BUTTON_DOWN;
        break;
    default:
        return;
    }
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod modifiers = SDL_GetModState();
    uint32_t keys = 0;
    if (buttons & SDL_BUTTON_LMASK)
        keys |= mouse_key::LEFT;
    if (buttons & SDL_BUTTON_RMASK)
        keys |= mouse_key::RIGHT;
    if (buttons & SDL_BUTTON_MMASK)
        keys |= mouse_key::MIDDLE;
    if (modifiers & KMOD_SHIFT)
        keys |= mouse_key::SHIFT;
    if (modifiers & KMOD_CTRL)
        keys |= mouse_key::CONTROL;
    queue_event(vb::ON_MOUSE, msg, keys, pack_coordinates(button.x, button.y));
}

void handle_event(SDL_Event const& event)
{
    switch (event.type) {
    case SDL_QUIT:
        close_box();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            close_box();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            s_focused = true;
            create_caret();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            s_focused = false;
            create_caret();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            set_client_size(event.window.data1, event.window.data2);
            repaint_all();
            queue_event(vb::ON_MOVE, message::SIZE, 0, pack_coordinates(event.window.data1, event.window.data2));
            break;
        case SDL_WINDOWEVENT_MOVED:
            queue_event(vb::ON_MOVE, message::MOVE, 0, pack_coordinates(event.window.data1, event.window.data2));
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            repaint_all();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        // The pointer over the window is the one @hcsr% names, which the
        // program may have set itself.
        apply_pointer_handle();
        break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_MOUSEWHEEL:
        switch (handle_key_event(event)) {
        case KeyAction::Close:
            close_box();
            break;
        case KeyAction::CopyScreenText:
            copy_screen_text();
            break;
        case KeyAction::None:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        mouse_button_event(event.button);
        break;
    default:
        break;
    }
}

// A resize request: the client area becomes [width] x [height], the
// window's top-left corner staying where it is.
void resize_window(int32_t width, int32_t height)
{
    if (!s_window || width <= 0 || height <= 0)
        return;
    SDL_SetWindowSize(s_window, width, height);
    repaint_all();
}

void wake_window()
{
    SDL_Event event {};
    event.type = s_wake_event;
    SDL_PushEvent(&event);
}

// While the interpreter thread stops, posted messages are removed without
// acting on them.
void discard_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

SDL_WindowFlags window_flags(int32_t show)
{
    int flags = SDL_WINDOW_RESIZABLE;
    if (show == 0)
        flags |= SDL_WINDOW_HIDDEN;
    else if (show == 2 || show == 6 || show == 7)
        flags |= SDL_WINDOW_MINIMIZED;
    else if (show == 3)
        flags |= SDL_WINDOW_MAXIMIZED;
    return SDL_WindowFlags(flags);
}

int run_sdl_window(WindowStart const& start)
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The shadow screen is drawn in software, so under X the window's own
    // surface is the server's shared image. A surface backed by a GL texture
    // would make the window a second time and, with no graphics card,
    // render through a software GL whose threads start with every window.
    // Wayland has no surface of its own and keeps the texture.
    char const* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The trailer gives the outer size; it is taken as the client size and
    // corrected by the frame once the window manager reports it.
    bool sized = start.width > 0 && start.height > 0;
    int32_t width = sized ? start.width : DEFAULT_CLIENT_WIDTH;
    int32_t height = sized ? start.height : DEFAULT_CLIENT_HEIGHT;
    s_window = SDL_CreateWindow(start.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, window_flags(start.show));
    if (!s_window)
        return -1;
    if (sized) {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(s_window, &top, &left, &bottom, &right) == 0 && width > left + right && height > top + bottom)
            SDL_SetWindowSize(s_window, width - left - right, height - top - bottom);
    }
    SDL_GetWindowSize(s_window, &width, &height);

    char const* failure = nullptr;
    if (!create_screen_resources(width, height, &failure)) {
        show_host_failure(failure);
        SDL_DestroyWindow(s_window);
        s_window = nullptr;
        return 0;
    }
    s_shadow_view = SDL_CreateRGBSurfaceWithFormatFrom(g_shadow_screen.row(0), SHADOW_WIDTH, SHADOW_HEIGHT, 32, SHADOW_WIDTH * 4, SDL_PIXELFORMAT_RGB888);
    s_arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (s_arrow)
        SDL_SetCursor(s_arrow);
    publish_host_handles();
    set_window_request_handler(window_request);
    s_wake_event = SDL_RegisterEvents(1);
    set_host_waker(wake_window);
    set_caret_refresh_handler(create_caret);
    set_resize_handler(resize_window);
    set_key_state_available(true);
    s_focused = SDL_GetWindowFlags(s_window) & SDL_WINDOW_INPUT_FOCUS;
    s_painting = true;
    repaint_all();
    s_destroy = false;
    configure_audio(start.audio_file.empty() ? AudioOutput::Device : AudioOutput::File, start.audio_file);

    if (!start_interpreter_thread(start.no_program)) {
        show_host_failure("Cannot start the interpreter thread");
        s_destroy = true;
    }
    using clock = std::chrono::steady_clock;
    constexpr auto TICK = std::chrono::milliseconds(250);
    auto next_tick = clock::now() + TICK;
    while (!s_destroy) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 10)) {
            handle_event(event);
            while (SDL_PollEvent(&event))
                handle_event(event);
        }
        serve_requests();
        serve_audio_requests();
        auto now = clock::now();
        if (now >= next_tick) {
            host_timer_tick();
            next_tick += TICK;
            if (next_tick <= now)
                next_tick = now + TICK;
        }
        if (take_close_request() || interpreter_thread_ended())
            s_destroy = true;
        paint();
    }

    stop_interpreter_thread(discard_events);
    write_inspection_files(start);
    if (!finish_audio())
        show_host_failure("Cannot write the audio file");
    s_painting = false;
    set_key_state_available(false);
    set_host_waker(nullptr);
    set_caret_refresh_handler(nullptr);
    set_resize_handler(nullptr);
    SDL_FreeSurface(s_shadow_view);
    s_shadow_view = nullptr;
    if (s_arrow)
        SDL_FreeCursor(s_arrow);
    s_arrow = nullptr;
    SDL_DestroyWindow(s_window);
    s_window = nullptr;
    destroy_screen_resources();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}

}

bool display_available()
{
    char const* x11 = std::getenv("DISPLAY");
    char const* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return false;
    if (!sdl_library()) {
        std::fprintf(stderr, "zubrun: libSDL2-2.0.so.0 is not installed, running without a window\n");
        return false;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // When the display server cannot be reached, the library would go on to
    // drivers that show nothing on this desktop (off-screen, the console's
    // frame buffer), and the run would go on in a window nobody can see.
    // Those are used only when SDL_VIDEODRIVER asks for them.
    char const* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    std::fprintf(stderr, "zubrun: cannot open the display (%s), running without a window\n", SDL_GetError());
    return false;
}

HostKind host_kind()
{
    return s_kind;
}

int run_window(WindowStart const& start)
{
    s_kind = start.kind;
    if (s_kind == HostKind::Window) {
        if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            int code = run_sdl_window(start);
            if (code >= 0)
                return code;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        // No window after all: run without one.
        s_kind = HostKind::Headless;
    }
    return run_headless(start);
}

void invalidate_rect(int x0, int y0, int x1, int y1)
{
    // Headless, and before the window exists, nothing is shown.
    if (!s_painting.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(s_dirty_mutex);
    s_dirty = unite(s_dirty, { x0, y0, x1, y1 });
}

void show_host_failure(char const* text)
{
    if (s_kind == HostKind::Window
        && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "ZUB BASIC", text, s_window) == 0)
        return;
    std::fprintf(stderr, "ZUB BASIC: %s\n", text);
}

}
