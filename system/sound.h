#pragma once
// The four-channel sound generator: SOUND queues notes, ENVELOPE stores
// envelopes, and the synthesiser turns them into 8-bit unsigned mono samples
// at 22050 per second, one buffer period (1100 samples) at a time.
//
// Channel 0 makes noise, channels 1 to 3 tones. The note queues and the
// channel state live in the variable block, the envelopes in the workspace,
// so programs can see them. The interpreter thread is the producer of each
// queue (it advances the write index after writing the entry); whoever
// pulls samples, the audio device's thread or a timer standing in for it,
// is the consumer and advances the read index.

#include <cstdint>

namespace zub {

constexpr uint32_t SAMPLE_RATE = 22050;
constexpr uint32_t BUFFER_SAMPLES = 1100;  // one buffer period, 49.9 ms
constexpr uint32_t TICK_SAMPLES = 220;     // one envelope tick, five a buffer
constexpr uint8_t SILENCE = 128;

// Where the sound state lies in the variable block.
namespace sound_vb {
constexpr uint32_t OSCILLATORS = 552;   // 16 bits a channel, channel 0 first
constexpr uint32_t WRITE_INDEX = 652;   // one byte a channel from here on
constexpr uint32_t READ_INDEX = 656;
constexpr uint32_t AMPLITUDE = 660;
constexpr uint32_t COUNTDOWN = 664;
constexpr uint32_t SECTION = 668;
constexpr uint32_t PHASE = 672;
constexpr uint32_t PITCH = 676;
constexpr uint32_t LEVEL = 680;
constexpr uint32_t SECTION_COUNT = 684;
constexpr uint32_t QUEUES = 688;        // 20 bytes a channel
constexpr uint32_t QUEUE_SIZE = 20;     // five entries of four bytes
}

// SOUND channel, amplitude, pitch, duration; SOUND OFF; SOUND ON. [p] is
// after the SOUND token.
void exec_sound(uint8_t const*& p);

// ENVELOPE n, T, PI1, PI2, PI3, PN1, PN2, PN3, AA, AD, AS, AR, ALA, ALD.
// [p] is after the ENVELOPE token.
void exec_envelope(uint8_t const*& p);

// SOUND OFF, *FX 15,0 and Escape: empties every queue, clears the channels'
// amplitudes and oscillators, and closes the audio output.
void silence_all_sound();

// *FX 21,4..7: empties the queue of [channel] (0..3) and clears its current
// note.
void silence_sound_channel(uint32_t channel);

// The free space of [channel]'s queue in bytes, four per free entry: 16
// when empty, 0 when full (ADVAL -5 and below).
int32_t sound_queue_free(uint32_t channel);

// Computes the next buffer period into [out]: the queue pass, then five
// envelope ticks of 220 samples each. Called by the audio output only.
void fill_sound_buffer(uint8_t out[BUFFER_SAMPLES]);

// The tables, exposed for the tests: the oscillator step of [pitch], the
// wave table entry at [row] (loudness 0..15) and [position], and the
// shift-register mask of the noise channel for [pitch].
uint16_t pitch_step(uint8_t pitch);
uint8_t wave_value(uint32_t row, uint8_t position);
uint8_t noise_mask(uint8_t pitch);

}
