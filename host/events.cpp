#include "host/events.h"

#include "core/memory.h"
#include "host/sdl_library.h"
#include "system/sound.h"
#include "values/functions.h"

#include <algorithm>
#include <cstring>

namespace zub {

void queue_event(uint32_t handler_field, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    uint32_t handler = vb_word(handler_field);
    // The workspace is not set up until the interpreter has stored the
    // queue's address.
    if (handler == 0 || vb_word(vb::EVENT_QUEUE) == 0)
        return;
    uint8_t write = __atomic_load_n(&g_variable_block[vb::EVENT_WRITE], __ATOMIC_RELAXED);
    uint8_t read = __atomic_load_n(&g_variable_block[vb::EVENT_READ], __ATOMIC_ACQUIRE);
    // The program can write the queue's address: a queue outside the
    // committed memory takes no events, rather than having them written
    // anywhere.
    uint32_t queue = vb_word(vb::EVENT_QUEUE);
    if (!committed_range().holds(queue, 256))
        return;
    if (uint8_t(write + 16) != read) {
        uint32_t const record[4] = { lparam, wparam, msg, handler };
        std::memcpy(host_pointer(queue + write), record, sizeof record);
        __atomic_store_n(&g_variable_block[vb::EVENT_WRITE], uint8_t(write + 16), __ATOMIC_RELEASE);
    }
    set_host_flags(host_flag::EVENTS);
}

bool deliver_window_message(uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    switch (msg) {
    case message::CLOSE:
        if (vb_word(vb::ON_CLOSE) == 0)
            return true;
        queue_event(vb::ON_CLOSE, msg, wparam, lparam);
        break;
    case message::TIMER:
        queue_event(vb::ON_TIME, msg, wparam, lparam);
        break;
    case message::MOVE:
    case message::SIZE:
    case message::HORIZONTAL_SCROLL:
    case message::VERTICAL_SCROLL:
        queue_event(vb::ON_MOVE, msg, wparam, lparam);
        break;
    case message::COMMAND:
        queue_event(vb::ON_SYS, msg, wparam, lparam);
        break;
    case message::LEFT_BUTTON_DOWN:
    case message::LEFT_BUTTON_DOWN + 2:
    case message::RIGHT_BUTTON_DOWN:
    case message::RIGHT_BUTTON_DOWN + 2:
    case message::MIDDLE_BUTTON_DOWN:
    case message::MIDDLE_BUTTON_DOWN + 2:
        queue_event(vb::ON_MOUSE, msg, wparam, lparam);
        break;
    default:
        break;
    }
    return false;
}

namespace {

// The first joystick, opened when a program first reads it; none when the
// system has no joystick support or no joystick.
SDL_Joystick* first_joystick()
{
    static bool s_tried = false;
    static SDL_Joystick* s_joystick = nullptr;
    if (!s_tried) {
        s_tried = true;
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0)
            s_joystick = SDL_JoystickOpen(0);
    }
    if (s_joystick && !SDL_JoystickGetAttached(s_joystick)) {
        SDL_JoystickClose(s_joystick);
        s_joystick = SDL_NumJoysticks() > 0 ? SDL_JoystickOpen(0) : nullptr;
    }
    return s_joystick;
}

// Field [index] of the joystick reading: X, Y and Z from 0 to 65535 with
// the middle at 32768, then the buttons (bit 0 button 1, and so on); all 0
// without a joystick.
uint32_t joystick_value(uint32_t index)
{
    SDL_Joystick* joystick = first_joystick();
    if (!joystick)
        return 0;
    SDL_JoystickUpdate();
    if (index < 3)
        return index < uint32_t(SDL_JoystickNumAxes(joystick)) ? uint32_t(SDL_JoystickGetAxis(joystick, int(index)) + 32768) : 0;
    uint32_t buttons = 0;
    int count = std::min(SDL_JoystickNumButtons(joystick), 32);
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetButton(joystick, i))
            buttons |= 1u << i;
    }
    return buttons;
}

}

Packed fn_adval(uint8_t const*& p)
{
    int32_t n = eval_factor_integer(p);
    if (n >= 0)
        return pack_integer(joystick_value(uint32_t(n - 1) & 3));
    if (n >= -4) {
        uint8_t read = __atomic_load_n(&g_variable_block[vb::KEY_READ], __ATOMIC_ACQUIRE);
        uint8_t write = __atomic_load_n(&g_variable_block[vb::KEY_WRITE], __ATOMIC_ACQUIRE);
        return pack_integer(uint8_t(read - write - 1));
    }
    return pack_integer(sound_queue_free(uint32_t(-int64_t(n) - 5) & 3));
}

}
