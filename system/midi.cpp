#include "system/midi.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "files/channels.h"
#include "files/star.h"
#include "system/fluidsynth_library.h"
#include "system/midi_file.h"
#include "system/sound.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace zub {

namespace {

constexpr uint32_t MIDI_DEVICE = 926; // the value of @midi% in the variable block

// Larger files are taken for devices that never end, not music.
constexpr size_t FILE_LIMIT = size_t(16) << 20;

// The synthesiser's gain, twice the library's default: a whole General MIDI
// arrangement comes near the limits of the 8-bit output, a single note is
// quieter than a SOUND tone at full loudness. The scale takes its samples
// (-1..1) to the 8-bit output.
constexpr double SYNTH_GAIN = 0.4;
constexpr float OUTPUT_SCALE = 127.0f;

// Held by the interpreter thread while it starts or stops a file and by the
// audio output while it renders, so neither sees the player half made.
std::mutex s_lock;
fluid_settings_t* s_settings = nullptr;
fluid_synth_t* s_synth = nullptr;
fluid_player_t* s_player = nullptr;
// Voices still sounding after the player has ended (their release).
bool s_sounding = false;
uint32_t s_last_device = 0;

// Reads the whole file at [path]: 214 when it does not exist, 245 when it
// cannot be read.
std::vector<uint8_t> read_midi_file(std::string const& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        raise(errno == ENOENT || errno == ENOTDIR ? Error::FileNotFound : Error::DeviceUnavailable);
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    size_t n;
    bool too_large = false;
    while (!too_large && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        too_large = data.size() + n > FILE_LIMIT;
        if (!too_large)
            data.insert(data.end(), buffer, buffer + n);
    }
    bool failed = std::ferror(f) || too_large;
    std::fclose(f);
    if (failed)
        raise(Error::DeviceUnavailable);
    return data;
}

bool readable(std::string const& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), R_OK) == 0;
}

// The soundfont: the one ZUBRUN_SOUNDFONT names, else the system's default
// General MIDI soundfont, a well-known one, or any in the usual folders.
// Empty when there is none.
std::string find_soundfont()
{
    if (char const* named = std::getenv("ZUBRUN_SOUNDFONT"); named && *named)
        return readable(named) ? named : "";
    std::vector<std::string> folders = { "/usr/share/sounds/sf2", "/usr/share/soundfonts", "/usr/share/sounds/sf3",
                                         "/usr/local/share/soundfonts", "/usr/local/share/sounds/sf2" };
    if (char const* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.local/share/soundfonts");
    static char const* const PREFERRED[] = { "default-GM.sf2", "default.sf2", "FluidR3_GM.sf2",
                                             "TimGM6mb.sf2", "default-GM.sf3", "FluidR3_GM.sf3" };
    for (std::string const& folder : folders)
        for (char const* name : PREFERRED)
            if (readable(folder + "/" + name))
                return folder + "/" + name;
    for (std::string const& folder : folders) {
        std::vector<std::string> found;
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
            std::string extension = entry.path().extension().string();
            if ((extension == ".sf2" || extension == ".sf3") && readable(entry.path().string()))
                found.push_back(entry.path().string());
        }
        if (!found.empty())
            return *std::min_element(found.begin(), found.end());
    }
    return "";
}

void delete_synth(fluid_settings_t* settings, fluid_synth_t* synth)
{
    if (synth)
        delete_fluid_synth(synth);
    if (settings)
        delete_fluid_settings(settings);
}

// Makes the synthesiser with its soundfont on the first *PLAY (the
// interpreter thread, the only one that makes it). False when there is no
// soundfont, it cannot be loaded, or the synthesiser's library is missing.
bool open_synth()
{
    if (s_synth)
        return true;
    std::string soundfont = find_soundfont();
    if (soundfont.empty() || !fluidsynth_library())
        return false;
    // The library's messages would land among the program's output.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings)
        return false;
    fluid_settings_setnum(settings, "synth.sample-rate", SAMPLE_RATE);
    fluid_settings_setnum(settings, "synth.gain", SYNTH_GAIN);
    // The player's clock is the samples rendered, so it keeps the time of
    // the audio output, whatever that is.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        delete_synth(settings, synth);
        return false;
    }
    std::lock_guard lock(s_lock);
    s_settings = settings;
    s_synth = synth;
    return true;
}

// True once the player has passed the last event of the file. The player
// itself reports the end only a few seconds later, for the notes' release;
// those go on sounding after it is closed.
bool player_finished(fluid_player_t* player)
{
    int total = fluid_player_get_total_ticks(player);
    return fluid_player_get_status(player) == FLUID_PLAYER_DONE
        || (total > 0 && fluid_player_get_current_tick(player) >= total);
}

void close_player()
{
    delete_fluid_player(s_player);
    s_player = nullptr;
    set_vb_word(MIDI_DEVICE, 0);
}

}

void play_command(uint8_t const* args)
{
    uint8_t const* p = args;
    std::string path = host_path(with_extension(read_name(p), ".mid"));
    std::vector<uint8_t> data = read_midi_file(path);
    {
        std::lock_guard lock(s_lock);
        if (s_player)
            raise(Error::DeviceUnavailable);
    }
    if (!midi_file_valid(data.data(), data.size()) || !open_synth())
        raise(Error::DeviceUnavailable);
    {
        std::lock_guard lock(s_lock);
        fluid_player_t* player = new_fluid_player(s_synth);
        if (!player)
            raise(Error::DeviceUnavailable);
        if (fluid_player_add_mem(player, data.data(), data.size()) != FLUID_OK || fluid_player_play(player) != FLUID_OK) {
            delete_fluid_player(player);
            raise(Error::DeviceUnavailable);
        }
        s_player = player;
        if (++s_last_device == 0)
            s_last_device = 1;
        set_vb_word(MIDI_DEVICE, s_last_device);
    }
    if (!sound_output_open())
        request_sound_open();
}

void stop_midi()
{
    std::lock_guard lock(s_lock);
    if (s_player)
        close_player();
    if (s_synth && s_sounding)
        fluid_synth_system_reset(s_synth);
    s_sounding = false;
}

void mix_midi(uint8_t* samples, uint32_t count)
{
    std::lock_guard lock(s_lock);
    if (!s_synth || (!s_player && !s_sounding))
        return;
    float left[BUFFER_SAMPLES], right[BUFFER_SAMPLES];
    while (count > 0) {
        uint32_t n = std::min(count, BUFFER_SAMPLES);
        fluid_synth_write_float(s_synth, int(n), left, 0, 1, right, 0, 1);
        for (uint32_t i = 0; i < n; ++i) {
            int value = samples[i] + int(std::lrint((left[i] + right[i]) * 0.5f * OUTPUT_SCALE));
            samples[i] = uint8_t(std::clamp(value, 0, 255));
        }
        samples += n;
        count -= n;
    }
    if (s_player && player_finished(s_player))
        close_player();
    s_sounding = fluid_synth_get_active_voice_count(s_synth) > 0;
}

void release_midi()
{
    std::lock_guard lock(s_lock);
    if (s_player)
        close_player();
    delete_synth(s_settings, s_synth);
    s_settings = nullptr;
    s_synth = nullptr;
    s_sounding = false;
}

}
