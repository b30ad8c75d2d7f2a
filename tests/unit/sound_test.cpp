// The synthesiser, buffer by buffer against exact sample values: the
// tables, tones and noise, note lengths, envelopes, sync, hold and flush.
// No audio output is running here, so SOUND only queues and nothing pulls
// samples but the tests themselves.

#include "tests/unit/check.h"

#include "core/memory.h"
#include "system/sound.h"
#include "values/evaluator.h"
#include "values/variables.h"

#include <cstring>
#include <string>
#include <vector>

using namespace zub;

namespace {

using Buffer = std::vector<uint8_t>;

void fresh_memory()
{
    static bool reserved = false;
    if (!reserved) {
        char const* message = nullptr;
        reserved = reserve_interpreter_memory(&message);
    }
    std::memset(g_variable_block, 0, vb::CLEARED_END);
    uint32_t base = g_memory.base;
    set_vb_word(vb::PAGE, base + WORKSPACE_SIZE);
    set_vb_word(vb::TOP, base + WORKSPACE_SIZE + 3);
    set_vb_word(vb::HIMEM, g_memory.committed_top - 4);
    g_stack_pointer = g_memory.committed_top - 4;
    std::memset(address_of(base + workspace::ENVELOPES), 0, 512);
    clear_variables();
}

// Runs SOUND or ENVELOPE with the arguments [args] (plain numbers, so the
// text needs no tokenising).
void statement(void (*exec)(uint8_t const*&), std::string const& args)
{
    static uint8_t text[256];
    std::string line = args + "\r";
    std::memcpy(text, line.data(), line.size());
    uint8_t const* p = text;
    exec(p);
}

void sound(std::string const& args) { statement(exec_sound, args); }
void envelope(std::string const& args) { statement(exec_envelope, args); }

Buffer next_buffer()
{
    Buffer b(BUFFER_SAMPLES);
    fill_sound_buffer(b.data());
    return b;
}

bool constant(Buffer const& b, uint8_t value)
{
    for (uint8_t s : b)
        if (s != value)
            return false;
    return true;
}

uint8_t entry_byte(uint32_t channel, uint32_t index)
{
    return g_variable_block[sound_vb::QUEUES + sound_vb::QUEUE_SIZE * channel + index];
}

}

TEST(pitch_table)
{
    CHECK_EQ(pitch_step(0), 0);
    CHECK_EQ(pitch_step(1), 186);
    CHECK_EQ(pitch_step(100), 778);
    CHECK_EQ(pitch_step(136), 1308);
    CHECK_EQ(pitch_step(255), 7292);
    // Four steps a semitone, twelve semitones an octave.
    CHECK_EQ(pitch_step(88), 654);
    uint8_t const masks[8] = { 84, 3, 85, 3, 6, 6, 6, 6 };
    for (int p = 0; p < 16; ++p)
        CHECK_EQ(noise_mask(uint8_t(p)), masks[p & 7]);
}

TEST(wave_table)
{
    uint8_t const rise[15] = { 32, 35, 38, 41, 44, 47, 50, 52, 55, 57, 59, 61, 62, 63, 64 };
    for (int i = 0; i < 15; ++i) {
        CHECK_EQ(wave_value(15, uint8_t(i)), rise[i]);
        CHECK_EQ(wave_value(15, uint8_t(128 - i)), rise[i]);
    }
    for (int i = 14; i <= 114; ++i)
        CHECK_EQ(wave_value(15, uint8_t(i)), 64);
    uint8_t const peaks[16] = { 0, 1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 13, 16, 20, 26, 32 };
    for (uint32_t row = 0; row < 16; ++row) {
        CHECK_EQ(wave_value(row, 64), 32 + peaks[row]);
        CHECK_EQ(wave_value(row, 192), 32 - peaks[row]);
        CHECK_EQ(wave_value(row, 0), 32);
        CHECK_EQ(wave_value(row, 128), 32);
        for (int i = 1; i < 128; ++i) {
            CHECK_EQ(wave_value(row, uint8_t(i)), wave_value(row, uint8_t(128 - i)));
            CHECK_EQ(wave_value(row, uint8_t(i + 128)), 64 - wave_value(row, uint8_t(i)));
        }
    }
}

TEST(silence_and_a_tone)
{
    fresh_memory();
    CHECK(constant(next_buffer(), SILENCE));
    sound("1,-15,136,20");
    CHECK_EQ(sound_queue_free(1), 12);
    // Channel 1's phase moves 1308 a sample; the other three sit at 32.
    Buffer b = next_buffer();
    CHECK_EQ(b[0], 96 + 47);
    CHECK_EQ(b[1], 96 + 59);
    CHECK_EQ(b[2], 96 + 64);
    uint16_t phase = 0;
    bool exact = true;
    for (uint32_t i = 0; i < BUFFER_SAMPLES; ++i) {
        phase = uint16_t(phase + 1308);
        exact = exact && b[i] == 96 + wave_value(15, uint8_t(phase >> 8));
    }
    CHECK(exact);
    CHECK_EQ(vb_half(sound_vb::OSCILLATORS + 2), phase);
    // Twenty buffer periods in all; then the oscillator stands still.
    for (int i = 1; i < 20; ++i) {
        Buffer tone = next_buffer();
        CHECK(!constant(tone, tone[0]));
    }
    Buffer after = next_buffer();
    CHECK(constant(after, after[0]));
    CHECK_EQ(sound_queue_free(1), 16);
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 1], 0);
    CHECK_EQ(g_variable_block[sound_vb::PHASE + 1], 3);
}

TEST(noise)
{
    fresh_memory();
    sound("0,-15,4,1");
    // Mask 6: the register takes a 1 while bits 1 and 2 agree.
    Buffer b = next_buffer();
    CHECK_EQ(b[0], 96 + 32); // 0x8000: position 128
    CHECK_EQ(b[1], 96 + 0);  // 0xC000: position 192
    CHECK_EQ(b[2], 96 + 0);  // 0xE000: position 224
    next_buffer();
    // At the end the noise channel's amplitude and so its level drop to 0.
    CHECK(constant(next_buffer(), SILENCE));
    CHECK_EQ(g_variable_block[sound_vb::AMPLITUDE], 0);
}

TEST(queue_of_four)
{
    fresh_memory();
    for (int i = 0; i < 4; ++i) {
        sound("2,-15,100,1");
        CHECK_EQ(sound_queue_free(2), 12 - 4 * i);
    }
    CHECK_EQ(sound_queue_free(2), 0);
    // Each note lasts two buffer periods (duration 1, then 0 ends it and
    // the next starts in the same period).
    next_buffer();
    CHECK_EQ(sound_queue_free(2), 0);
    next_buffer();
    CHECK_EQ(sound_queue_free(2), 4);
    // Flush: the queue holds only the new note.
    sound("&12,-15,136,255");
    CHECK_EQ(sound_queue_free(2), 12);
    next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 2], 136);
    silence_sound_channel(2);
    CHECK_EQ(sound_queue_free(2), 16);
    CHECK_EQ(g_variable_block[sound_vb::AMPLITUDE + 2], 0);
}

TEST(endless_note)
{
    fresh_memory();
    sound("1,-15,100,255");
    sound("1,-15,136,1");
    for (int i = 0; i < 300; ++i)
        next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 1], 100);
    CHECK_EQ(sound_queue_free(1), 8);
    // Only a flush replaces it.
    sound("&11,-15,136,1");
    next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 1], 136);
}

TEST(envelope_attack_and_release)
{
    fresh_memory();
    envelope("1,1,0,0,0,0,0,0,127,0,0,-127,126,126");
    uint8_t const* slot = address_of(g_memory.base + workspace::ENVELOPES + 16);
    uint8_t const bytes[15] = { 1, 0, 0, 0, 0, 0, 0, 127, 0, 0, 129, 126, 126, 0, 0 };
    for (int i = 0; i < 15; ++i)
        CHECK_EQ(slot[i], bytes[i]);
    sound("1,1,136,2");
    // Loudness 15 from the first sample, as the fixed -15 gives.
    Buffer b = next_buffer();
    CHECK_EQ(b[0], 96 + 47);
    CHECK_EQ(g_variable_block[sound_vb::LEVEL + 1], 126);
    CHECK_EQ(g_variable_block[sound_vb::PHASE + 1], 1);
    Buffer second = next_buffer();
    CHECK(!constant(second, second[0]));
    // The release takes the level to 0 at its first step.
    CHECK(constant(next_buffer(), SILENCE));
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 1], 136);
}

TEST(envelope_slopes)
{
    fresh_memory();
    // Two ticks a step, attack +8 to 64, decay -4 to 32, sustain 0, release
    // -16; the pitch rises 1 a step for 2 steps, then falls 2 for 1, once.
    envelope("2,130,1,-2,0,2,1,0,8,-4,0,-16,64,32");
    sound("3,2,100,4");
    next_buffer();
    // Steps at ticks 0, 2, 4: level 8, 16, 24; pitch 101, 102, 100.
    CHECK_EQ(g_variable_block[sound_vb::LEVEL + 3], 24);
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 3], 100);
    CHECK_EQ(g_variable_block[sound_vb::SECTION + 3], 2);
    for (int i = 0; i < 3; ++i)
        next_buffer();
    // Steps at ticks 6, 8, .., 18: 32, 40, 48, 56, 64 (the attack ends),
    // then the decay 60, 56. The pitch envelope has run once.
    CHECK_EQ(g_variable_block[sound_vb::LEVEL + 3], 56);
    CHECK_EQ(g_variable_block[sound_vb::PHASE + 3], 1);
    CHECK_EQ(g_variable_block[sound_vb::SECTION + 3], 3);
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 3], 100);
    // The fifth period releases: steps at ticks 20, 22, 24, then 26, 28.
    next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::PHASE + 3], 3);
    CHECK_EQ(g_variable_block[sound_vb::LEVEL + 3], 8);
    next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::LEVEL + 3], 0);
    CHECK(constant(next_buffer(), SILENCE));
}

TEST(sync_and_hold)
{
    fresh_memory();
    sound("&101,-15,136,5");
    // Alone, a note with sync count 1 waits and its duration does not run.
    for (int i = 0; i < 3; ++i)
        CHECK(constant(next_buffer(), SILENCE));
    CHECK_EQ(entry_byte(1, 0), 5);
    CHECK_EQ(entry_byte(1, 3), 1);
    sound("&102,-15,100,5");
    next_buffer();
    CHECK_EQ(entry_byte(1, 3), 16);
    CHECK_EQ(entry_byte(2, 3), 16);
    CHECK_EQ(entry_byte(1, 0), 4);
    CHECK_EQ(entry_byte(2, 0), 4);
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 2], 100);

    // Hold: the note after an envelope note carries on with its sound.
    fresh_memory();
    envelope("1,1,1,0,0,255,0,0,127,0,0,0,126,126");
    sound("1,1,100,1");
    sound("&1001,-15,200,1");
    next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 1], 105);
    // The held note keeps the envelope and its pitch, now releasing.
    next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::AMPLITUDE + 1], 1);
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 1], 110);
    CHECK_EQ(g_variable_block[sound_vb::PHASE + 1], 3);
    // Its own amplitude, a fixed one, resets the pitch when it ends; the
    // envelope goes on bending it from 0.
    next_buffer();
    CHECK_EQ(g_variable_block[sound_vb::PITCH + 1], 5);
}

TEST(silence_all)
{
    fresh_memory();
    sound("1,-15,136,255");
    sound("0,-15,6,255");
    next_buffer();
    silence_all_sound();
    for (uint32_t k = 0; k < 4; ++k) {
        CHECK_EQ(sound_queue_free(k), 16);
        CHECK_EQ(g_variable_block[sound_vb::AMPLITUDE + k], 0);
        CHECK_EQ(vb_half(sound_vb::OSCILLATORS + 2 * k), 0);
    }
    CHECK(constant(next_buffer(), SILENCE));
}

ZUB_TEST_MAIN
