#include "host/events.h"

#include "core/memory.h"
#include "system/sound.h"
#include "values/functions.h"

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

Packed fn_adval(uint8_t const*& p)
{
    int32_t n = eval_factor_integer(p);
    if (n >= 0) {
        // FIXME: read the joystick; without one X, Y, Z and the buttons
        // are all 0.
        return pack_integer(0);
    }
    if (n >= -4) {
        uint8_t read = __atomic_load_n(&g_variable_block[vb::KEY_READ], __ATOMIC_ACQUIRE);
        uint8_t write = __atomic_load_n(&g_variable_block[vb::KEY_WRITE], __ATOMIC_ACQUIRE);
        return pack_integer(uint8_t(read - write - 1));
    }
    return pack_integer(sound_queue_free(uint32_t(-int64_t(n) - 5) & 3));
}

}
