#pragma once
// The audio output: where the synthesiser's samples go. The SDL audio
// device pulls them from its own thread; without a device (headless, or
// when none can be opened) a timer thread pulls them at the rate a device
// would, 22050 a second of real time, and either keeps them for a WAV file
// or drops them. Either way the queues drain in time, so programs that wait
// for their notes behave alike everywhere.

#include <string>

namespace zub {

enum class AudioOutput : uint8_t { Device, File, Drop };

// Chooses the output of this run before the interpreter starts: [output]
// is File to write the samples to [file] (8-bit unsigned mono at 22050 Hz),
// Device to try the audio device (falling back to Drop when it cannot be
// opened), Drop to discard them.
void configure_audio(AudioOutput output, std::string const& file);

// Main thread: carries out a posted request to open or close the device.
void serve_audio_requests();

// At the end of the run, after the interpreter thread has ended: stops the
// output and writes the file, if any. Returns false when the file cannot be
// written.
bool finish_audio();

// Writes [count] samples at [samples] to [file] as a WAV file. Returns
// false when it cannot.
bool write_wave_file(std::string const& file, uint8_t const* samples, size_t count);

}
