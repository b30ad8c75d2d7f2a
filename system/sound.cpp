#include "system/sound.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "system/midi.h"
#include "values/evaluator.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace zub {

namespace {

using namespace sound_vb;

constexpr uint32_t CHANNELS = 4;
constexpr uint32_t ENTRY_SIZE = 4;
constexpr uint32_t ENVELOPE_SIZE = 16;
constexpr uint8_t STARTED = 16;  // a started note's control byte: no sync, hold
constexpr uint8_t HOLD = 16;
constexpr uint8_t FOREVER = 255; // a duration that never ends

// Actions of the queue pass, two bits a channel: a first pass runs with
// none; the second pass with START or SKIP from the sync table.
constexpr uint8_t START = 1;
constexpr uint8_t SKIP = 2;

// The envelope phases and the last pitch section.
constexpr uint8_t ATTACK = 0;
constexpr uint8_t DECAY = 1;
constexpr uint8_t RELEASE = 3;
constexpr uint8_t PITCH_FINISHED = 3;

// Slot bytes of an envelope.
namespace envelope {
constexpr uint32_t TICKS = 0;        // bits 0-6 ticks a step, bit 7 pitch once
constexpr uint32_t PITCH_CHANGE = 1; // three signed changes, one a section
constexpr uint32_t PITCH_STEPS = 4;  // three step counts
constexpr uint32_t LEVEL_CHANGE = 7; // attack, decay, sustain, release
constexpr uint32_t TARGET = 11;      // attack and decay targets, then two 0s
constexpr uint8_t PITCH_ONCE = 0x80;
}

// Deviations from the centre of the loudest wave row over its first
// quarter: the curve that rises to the peak at position 14.
constexpr uint8_t RISE[15] = { 0, 3, 6, 9, 12, 15, 18, 20, 23, 25, 27, 29, 30, 31, 32 };
// Peak deviation of each wave row, about 2 dB apart.
constexpr uint8_t PEAKS[16] = { 0, 1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 13, 16, 20, 26, 32 };
constexpr uint8_t NOISE_MASKS[8] = { 84, 3, 85, 3, 6, 6, 6, 6 };

struct Tables {
    uint16_t pitch[256];
    uint8_t wave[16][256];
    uint8_t sync[256];
};

Tables make_tables()
{
    Tables t {};
    t.pitch[0] = 0;
    for (int p = 1; p < 256; ++p)
        t.pitch[p] = uint16_t(std::lround(440.0 * std::exp2((p - 136) / 48.0) * 65536.0 / SAMPLE_RATE));
    for (int row = 0; row < 16; ++row) {
        for (int i = 0; i <= 128; ++i) {
            int deviation = i <= 14 ? RISE[i] : i >= 114 ? RISE[128 - i] : 32;
            int value = (deviation * PEAKS[row] + 16) / 32;
            t.wave[row][i] = uint8_t(32 + value);
            if (i > 0 && i < 128)
                t.wave[row][i + 128] = uint8_t(32 - value);
        }
    }
    // A waiting note with sync count S starts when S + 1 channels, itself
    // among them, have waiting notes with that count; every other channel
    // is skipped in the second pass.
    for (int mask = 0; mask < 256; ++mask) {
        uint8_t actions = 0;
        for (uint32_t k = 0; k < CHANNELS; ++k) {
            int s = (mask >> (2 * k)) & 3;
            int same = 0;
            for (uint32_t j = 0; j < CHANNELS; ++j)
                same += s != 0 && ((mask >> (2 * j)) & 3) == s;
            actions |= uint8_t((s != 0 && same >= s + 1 ? START : SKIP) << (2 * k));
        }
        t.sync[mask] = actions;
    }
    return t;
}

Tables const s_tables = make_tables();

// Held by the synthesiser while it computes a buffer, and by the
// interpreter thread while it writes a queue entry or silences channels,
// so that neither sees the other's work half done.
std::mutex s_lock;

uint8_t& vb_byte(uint32_t offset)
{
    return g_variable_block[offset];
}

uint8_t load_index(uint32_t offset)
{
    return __atomic_load_n(&g_variable_block[offset], __ATOMIC_ACQUIRE);
}

void store_index(uint32_t offset, uint8_t value)
{
    __atomic_store_n(&g_variable_block[offset], value, __ATOMIC_RELEASE);
}

uint8_t next_index(uint8_t index)
{
    return uint8_t((index + ENTRY_SIZE) % QUEUE_SIZE);
}

uint8_t* queue_entry(uint32_t channel, uint8_t index)
{
    return g_variable_block + QUEUES + QUEUE_SIZE * channel + index;
}

uint8_t const* envelopes()
{
    return address_of(g_memory.base + workspace::ENVELOPES);
}

// The running values of one buffer: the loudness row and oscillator step of
// each channel, set by the envelope ticks.
struct Voices {
    uint8_t loudness[CHANNELS] = {};
    uint16_t step[CHANNELS] = {};
};

// One queue pass with [actions] (two bits a channel). Returns the sync
// counts of the notes that wait for a partner, two bits a channel.
uint8_t queue_pass(uint8_t actions)
{
    uint8_t waiting = 0;
    for (uint32_t k = 0; k < CHANNELS; ++k) {
        uint8_t action = (actions >> (2 * k)) & 3;
        if (action == SKIP)
            continue;
        for (;;) {
            uint8_t read = load_index(READ_INDEX + k);
            if (read == load_index(WRITE_INDEX + k))
                break;
            uint8_t* entry = queue_entry(k, read);
            uint8_t control = entry[3];
            uint8_t sync = control & 3;
            if (sync != 0 && action != START) {
                waiting |= uint8_t(sync << (2 * k));
                break;
            }
            entry[3] = STARTED;
            if (!(control & HOLD)) {
                vb_byte(AMPLITUDE + k) = entry[2];
                vb_byte(PITCH + k) = entry[1];
                vb_byte(PHASE + k) = ATTACK;
                vb_byte(SECTION + k) = 0;
                vb_byte(SECTION_COUNT + k) = 0;
                vb_byte(COUNTDOWN + k) = 1;
            }
            if (entry[0] == FOREVER)
                break;
            if (entry[0] > 0) {
                --entry[0];
                break;
            }
            // The note has run its course: the channel releases, and a
            // fixed-loudness note (not -128, an envelope) stops its pitch.
            vb_byte(PHASE + k) = RELEASE;
            int8_t amplitude = int8_t(entry[2]);
            if (amplitude <= 0 && amplitude != -128) {
                vb_byte(PITCH + k) = 0;
                if (k == 0)
                    vb_byte(AMPLITUDE + k) = 0;
            }
            store_index(READ_INDEX + k, next_index(read));
        }
    }
    return waiting;
}

// One envelope step of channel [k] with the envelope [e].
void envelope_step(uint32_t k, uint8_t const* e)
{
    uint8_t phase = vb_byte(PHASE + k);
    if (phase <= RELEASE) {
        int change = int8_t(e[envelope::LEVEL_CHANGE + phase]);
        int level = vb_byte(LEVEL + k) + change;
        level = level < 0 ? 0 : level > 127 ? 127 : level;
        if (change != 0 && phase <= DECAY) {
            int target = e[envelope::TARGET + phase];
            if (change > 0 ? level >= target : level <= target) {
                level = target;
                vb_byte(PHASE + k) = phase + 1;
            }
        }
        vb_byte(LEVEL + k) = uint8_t(level);
    }
    uint8_t section = vb_byte(SECTION + k);
    if (section < PITCH_FINISHED) {
        int8_t change = int8_t(e[envelope::PITCH_CHANGE + section]);
        uint8_t steps = e[envelope::PITCH_STEPS + section];
        uint8_t count = uint8_t(vb_byte(SECTION_COUNT + k) + 1);
        if (count >= (steps ? steps : 1)) {
            count = 0;
            if (++section == PITCH_FINISHED && !(e[envelope::TICKS] & envelope::PITCH_ONCE))
                section = 0;
            vb_byte(SECTION + k) = section;
        }
        vb_byte(SECTION_COUNT + k) = count;
        vb_byte(PITCH + k) = uint8_t(vb_byte(PITCH + k) + change);
    }
}

// The envelope tick of channel [k]: its level and pitch by its amplitude
// byte, then its loudness row and oscillator step.
void envelope_tick(uint32_t k, Voices& voices)
{
    int8_t amplitude = int8_t(vb_byte(AMPLITUDE + k));
    if (amplitude == 0) {
        if (k == 0)
            vb_byte(LEVEL + k) = 0;
        else
            vb_byte(PITCH + k) = 0;
    } else if (amplitude < 0 && amplitude != -128) {
        vb_byte(LEVEL + k) = uint8_t(-amplitude * 8);
    } else if (--vb_byte(COUNTDOWN + k) == 0) {
        uint8_t e[ENVELOPE_SIZE];
        uint8_t const* slot = envelopes() + ENVELOPE_SIZE * (amplitude & 15);
        for (uint32_t i = 0; i < ENVELOPE_SIZE; ++i)
            e[i] = __atomic_load_n(slot + i, __ATOMIC_RELAXED);
        uint8_t ticks = e[envelope::TICKS] & 0x7F;
        vb_byte(COUNTDOWN + k) = ticks ? ticks : 1;
        envelope_step(k, e);
    }
    uint8_t pitch = vb_byte(PITCH + k);
    voices.loudness[k] = (vb_byte(LEVEL + k) >> 3) & 15;
    voices.step[k] = k == 0 ? NOISE_MASKS[pitch & 7] : s_tables.pitch[pitch];
}

uint16_t oscillator(uint32_t k)
{
    return vb_half(OSCILLATORS + 2 * k);
}

void set_oscillator(uint32_t k, uint16_t value)
{
    set_vb_half(OSCILLATORS + 2 * k, value);
}

void synthesise(uint8_t* out, Voices const& voices)
{
    uint16_t noise = oscillator(0);
    uint16_t phase1 = oscillator(1), phase2 = oscillator(2), phase3 = oscillator(3);
    uint16_t mask = voices.step[0];
    uint8_t const* wave0 = s_tables.wave[voices.loudness[0]];
    uint8_t const* wave1 = s_tables.wave[voices.loudness[1]];
    uint8_t const* wave2 = s_tables.wave[voices.loudness[2]];
    uint8_t const* wave3 = s_tables.wave[voices.loudness[3]];
    for (uint32_t i = 0; i < TICK_SAMPLES; ++i) {
        if (noise == 0xFFFF)
            noise = 0;
        uint16_t bit = (__builtin_popcount(noise & mask) & 1) ^ 1;
        noise = uint16_t((noise >> 1) | (bit << 15));
        phase1 = uint16_t(phase1 + voices.step[1]);
        phase2 = uint16_t(phase2 + voices.step[2]);
        phase3 = uint16_t(phase3 + voices.step[3]);
        out[i] = uint8_t(wave0[noise >> 8] + wave1[phase1 >> 8] + wave2[phase2 >> 8] + wave3[phase3 >> 8]);
    }
    set_oscillator(0, noise);
    set_oscillator(1, phase1);
    set_oscillator(2, phase2);
    set_oscillator(3, phase3);
}

// Reads [count] integer arguments separated by commas into [out].
void read_arguments(uint8_t const*& p, int32_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            skip_spaces(p);
            if (*p != ',')
                raise(Error::MissingComma);
            ++p;
        }
        out[i] = eval_integer(p);
    }
}

void clear_channel(uint32_t k)
{
    store_index(WRITE_INDEX + k, 0);
    store_index(READ_INDEX + k, 0);
    vb_byte(AMPLITUDE + k) = 0;
}

// Queues a note on channel [c] AND 3; false when Escape (or quit) ended the
// wait for room, so the note is dropped.
bool queue_note(uint32_t c, uint8_t amplitude, uint8_t pitch, uint8_t duration)
{
    uint32_t k = c & 3;
    uint8_t write;
    {
        std::lock_guard lock(s_lock);
        if (c & 0x10) {
            do
                store_index(WRITE_INDEX + k, load_index(READ_INDEX + k));
            while (load_index(WRITE_INDEX + k) != load_index(READ_INDEX + k));
        }
        write = load_index(WRITE_INDEX + k);
        uint8_t* entry = queue_entry(k, write);
        entry[0] = duration;
        entry[1] = pitch;
        entry[2] = amplitude;
        entry[3] = uint8_t(c >> 8);
    }
    // The entry sits in the one place a full queue keeps free; it joins the
    // queue once the oldest note has finished.
    while (next_index(write) == load_index(READ_INDEX + k)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        if (poll_during_wait())
            return false;
    }
    store_index(WRITE_INDEX + k, next_index(write));
    return true;
}

}

void exec_sound(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p == uint8_t(Token::Off)) {
        ++p;
        silence_all_sound();
        return;
    }
    if (*p == uint8_t(Token::On)) {
        ++p;
        return;
    }
    int32_t a[4];
    read_arguments(p, a, 4);
    if (!sound_output_open())
        request_sound_open();
    queue_note(uint32_t(a[0]), uint8_t(a[1]), uint8_t(a[2]), uint8_t(a[3]));
}

void exec_envelope(uint8_t const*& p)
{
    int32_t a[14];
    read_arguments(p, a, 14);
    uint8_t* slot = address_of(g_memory.base + workspace::ENVELOPES) + ENVELOPE_SIZE * (a[0] & 15);
    for (uint32_t i = 0; i < 13; ++i)
        __atomic_store_n(slot + i, uint8_t(a[i + 1]), __ATOMIC_RELAXED);
    __atomic_store_n(slot + 13, uint8_t(0), __ATOMIC_RELAXED);
    __atomic_store_n(slot + 14, uint8_t(0), __ATOMIC_RELAXED);
}

void silence_all_sound()
{
    {
        std::lock_guard lock(s_lock);
        for (uint32_t k = 0; k < CHANNELS; ++k) {
            clear_channel(k);
            set_oscillator(k, 0);
        }
    }
    stop_midi();
    request_sound_close();
}

void silence_sound_channel(uint32_t channel)
{
    std::lock_guard lock(s_lock);
    clear_channel(channel & 3);
}

int32_t sound_queue_free(uint32_t channel)
{
    uint32_t k = channel & 3;
    int32_t read = load_index(READ_INDEX + k), write = load_index(WRITE_INDEX + k);
    int32_t space = ((read - write) % int32_t(QUEUE_SIZE) + int32_t(QUEUE_SIZE)) % int32_t(QUEUE_SIZE);
    if (space == 0)
        space = int32_t(QUEUE_SIZE);
    return space - int32_t(ENTRY_SIZE);
}

void fill_sound_buffer(uint8_t out[BUFFER_SAMPLES])
{
    std::lock_guard lock(s_lock);
    uint8_t waiting = queue_pass(0);
    if (waiting)
        queue_pass(s_tables.sync[waiting]);
    Voices voices;
    for (uint32_t tick = 0; tick < BUFFER_SAMPLES / TICK_SAMPLES; ++tick) {
        for (uint32_t k = CHANNELS; k-- > 0;)
            envelope_tick(k, voices);
        synthesise(out + tick * TICK_SAMPLES, voices);
    }
}

uint16_t pitch_step(uint8_t pitch)
{
    return s_tables.pitch[pitch];
}

uint8_t wave_value(uint32_t row, uint8_t position)
{
    return s_tables.wave[row & 15][position];
}

uint8_t noise_mask(uint8_t pitch)
{
    return NOISE_MASKS[pitch & 7];
}

}
