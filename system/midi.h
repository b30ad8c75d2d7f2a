#pragma once
// MIDI files played by *PLAY. A software synthesiser with a General MIDI
// soundfont renders them at the synthesiser's rate, 22050 samples a second,
// and the audio output mixes them into the samples of SOUND, so whatever
// takes those (the device, or a file with --audio-file) gets both.
//
// The soundfont is the one ZUBRUN_SOUNDFONT names, else the first found in
// the usual soundfont folders. @midi% holds the number of the file playing,
// 0 when none; it returns to 0 when the file has played to its end or is
// stopped.

#include <cstdint>

namespace zub {

// *PLAY: [args] after the command name, ended by CR: a file name (".MID"
// added when its last component has no dot). Starts the file playing and
// returns at once. Error 214 "File or path not found" when the file does
// not exist, 245 "Device unavailable" when it cannot be read or is not a
// MIDI file, when another file is still playing, or when there is no
// soundfont.
void play_command(uint8_t const* args);

// Stops the file playing, if any, at once (SOUND OFF and the other ways of
// silencing all sound).
void stop_midi();

// Adds the next [count] samples of the file playing to the 8-bit unsigned
// samples at [samples], clipping; when the file has ended, closes it. Called
// by the audio output only, after the synthesiser has filled them.
void mix_midi(uint8_t* samples, uint32_t count);

// Frees the synthesiser at the end of the run, once nothing pulls samples.
void release_midi();

}
