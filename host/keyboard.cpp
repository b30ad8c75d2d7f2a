#include "host/keyboard.h"

#include "core/memory.h"
#include "files/channels.h"
#include "files/star.h"
#include "screen/vdu.h"

#include <atomic>
#include <thread>

namespace zub {

namespace {

std::atomic<bool> s_input_ended { false };
void (*s_wait_poll)() = nullptr;

// The ring, or null until the interpreter has set up its workspace (it
// stores the ring's address in the variable block).
uint8_t* ring()
{
    uint32_t address = __atomic_load_n(reinterpret_cast<uint32_t*>(g_variable_block + vb::KEY_QUEUE), __ATOMIC_ACQUIRE);
    // The program can write the address: a ring outside the committed
    // memory is taken as none, so keys are dropped rather than written
    // anywhere.
    return address && committed_range().holds(address, 256) ? host_pointer(address) : nullptr;
}

uint8_t load_index(uint32_t offset)
{
    return __atomic_load_n(&g_variable_block[offset], __ATOMIC_ACQUIRE);
}

void store_index(uint32_t offset, uint8_t value)
{
    __atomic_store_n(&g_variable_block[offset], value, __ATOMIC_RELEASE);
}

// The function-key string number of [code], or -1 when it has none.
int string_number(uint8_t code)
{
    if (code >= 144 && code <= 155)
        return code - 144;
    if (code >= 136 && code <= 143)
        return code - 124;
    if (code >= 128 && code <= 135)
        return code - 112;
    return -1;
}

// Algorithm 1 of the reader: a code with a non-empty function-key string
// starts a replay of it and gives its first character.
uint8_t replace_function_key(uint8_t code)
{
    int n = string_number(code);
    if (n < 0) [[likely]]
        return code;
    uint8_t const* area = address_of(g_memory.base + workspace::FUNCTION_KEYS);
    // Walk the 24 packed strings; an area whose strings run past its 256
    // bytes is not well-formed and replaces nothing.
    uint32_t offset = 0, start = 0, length = 0;
    for (int i = 0; i < 24; ++i) {
        if (offset >= 256)
            return code;
        if (i == n) {
            start = offset + 1;
            length = area[offset];
        }
        offset += 1 + area[offset];
    }
    if (offset > 256 || length == 0)
        return code;
    set_vb_word(vb::REPLAY_POINTER, address_value(area + start + 1));
    g_variable_block[vb::REPLAY_COUNT] = uint8_t(length - 1);
    return area[start];
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}

bool queue_key(uint8_t code)
{
    uint8_t* queue = ring();
    if (!queue)
        return false;
    uint8_t write = g_variable_block[vb::KEY_WRITE];
    if (uint8_t(write + 1) == load_index(vb::KEY_READ))
        return false; // FIXME: the warning beep of a lost key.
    queue[write] = code;
    store_index(vb::KEY_WRITE, uint8_t(write + 1));
    return true;
}

bool key_queue_has_room()
{
    return ring() && uint8_t(g_variable_block[vb::KEY_WRITE] + 1) != load_index(vb::KEY_READ);
}

bool key_queue_empty()
{
    return ring() && g_variable_block[vb::KEY_WRITE] == load_index(vb::KEY_READ);
}

void press_escape()
{
    if (host_flags() & host_flag::ESCAPE_DISABLED)
        queue_key(key::ESCAPE);
    else
        set_host_flags(host_flag::ESCAPE);
}

bool poll_during_wait()
{
    if (s_wait_poll)
        s_wait_poll();
    return host_flags() & (host_flag::ESCAPE | host_flag::QUIT);
}

void flush_key_queue()
{
    g_variable_block[vb::REPLAY_COUNT] = 0;
    store_index(vb::KEY_READ, load_index(vb::KEY_WRITE));
}

std::optional<uint8_t> take_key()
{
    uint8_t* queue = ring();
    uint8_t read = g_variable_block[vb::KEY_READ];
    if (!queue || read == load_index(vb::KEY_WRITE))
        return std::nullopt;
    uint8_t code = queue[read];
    store_index(vb::KEY_READ, uint8_t(read + 1));
    return code;
}

std::optional<uint8_t> read_key()
{
    if (uint8_t channel = input_channel())
        return channel_get(channel);
    uint8_t& count = g_variable_block[vb::REPLAY_COUNT];
    if (count) {
        uint32_t pointer = vb_word(vb::REPLAY_POINTER);
        // A replay pointer written by the program to where nothing can be
        // read ends the replay.
        uint8_t const* at = followable_pointer(pointer, 1);
        if (at) {
            set_vb_word(vb::REPLAY_POINTER, pointer + 1);
            --count;
            return *at;
        }
        count = 0;
    }
    auto code = take_key();
    if (!code)
        return std::nullopt;
    return replace_function_key(*code);
}

uint8_t wait_key()
{
    if (auto byte = read_exec_byte())
        return *byte;
    flush_output();
    for (;;) {
        if (auto code = read_key())
            return *code;
        if (input_ended()) {
            // The reader has queued its last key before saying so.
            if (auto code = read_key())
                return *code;
            if (!(host_flags() & host_flag::ESCAPE_DISABLED))
                set_host_flags(host_flag::ESCAPE);
            return key::ESCAPE;
        }
        sleep_ms(20);
        if (poll_during_wait())
            return key::ESCAPE;
    }
}

std::optional<uint8_t> wait_key_for(int32_t centiseconds)
{
    flush_output();
    // One 40 ms step per 4.12 centiseconds, rounded to the nearest step.
    uint32_t steps = uint32_t((uint64_t(uint32_t(centiseconds)) * 1042617139u + 0x80000000u) >> 32);
    for (;;) {
        if (auto code = read_key())
            return code;
        if (steps == 0)
            return std::nullopt;
        sleep_ms(40);
        --steps;
        if (poll_during_wait())
            return key::ESCAPE;
    }
}

int32_t inkey(int32_t n)
{
    if (n < 0)
        return key_is_down(n) ? -1 : 0;
    auto code = wait_key_for(n);
    return code ? int32_t(*code) : -1;
}

std::optional<uint8_t> inkey_character(int32_t n)
{
    if (n < 0)
        return key_is_down(n) ? std::nullopt : std::optional<uint8_t>(0);
    return wait_key_for(n);
}

void set_key_wait_poll(void (*poll)())
{
    s_wait_poll = poll;
}

void set_input_ended()
{
    s_input_ended.store(true, std::memory_order_release);
}

bool input_ended()
{
    return s_input_ended.load(std::memory_order_acquire);
}

}
