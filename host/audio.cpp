#include "host/audio.h"

#include "core/host.h"
#include "host/sdl_library.h"
#include "system/midi.h"
#include "system/sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace zub {

namespace {

enum class Request : uint8_t { None, Open, Close };

// Which output this run has; unconfigured (outside a running host) the
// requests do nothing.
std::atomic<bool> s_configured { false };
std::atomic<AudioOutput> s_output { AudioOutput::Drop };
std::string s_file;
std::atomic<bool> s_running { false };
std::atomic<Request> s_request { Request::None };

// The SDL device and the buffer its callback plays from, standing in for
// the buffers a wave device hands back: when the callback has taken all of
// one buffer period, the next is computed.
SDL_AudioDeviceID s_device = 0;
bool s_audio_initialised = false;
uint8_t s_device_buffer[BUFFER_SAMPLES];
uint32_t s_device_position = BUFFER_SAMPLES;

// The timer that pulls samples when there is no device, and the samples it
// keeps for the file.
std::mutex s_timer_mutex;
std::condition_variable s_timer_wake;
std::thread s_timer;
bool s_timer_stop = false;
std::vector<uint8_t> s_samples;

// The next buffer period of the output: the synthesiser's samples with the
// MIDI file playing mixed in.
void fill_output_buffer(uint8_t buffer[BUFFER_SAMPLES])
{
    fill_sound_buffer(buffer);
    mix_midi(buffer, BUFFER_SAMPLES);
}

void SDLCALL device_callback(void*, Uint8* stream, int length)
{
    // Runs on SDL's audio thread; nothing here throws.
    while (length > 0) {
        if (s_device_position == BUFFER_SAMPLES) {
            fill_output_buffer(s_device_buffer);
            s_device_position = 0;
        }
        uint32_t n = std::min(uint32_t(length), BUFFER_SAMPLES - s_device_position);
        std::memcpy(stream, s_device_buffer + s_device_position, n);
        s_device_position += n;
        stream += n;
        length -= int(n);
    }
}

bool open_device()
{
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        s_audio_initialised = true;
    }
    SDL_AudioSpec want {}, have {};
    want.freq = SAMPLE_RATE;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 1024;
    want.callback = device_callback;
    // SDL converts to whatever the device takes.
    s_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s_device == 0)
        return false;
    s_device_position = BUFFER_SAMPLES;
    SDL_PauseAudioDevice(s_device, 0);
    return true;
}

void close_device()
{
    if (s_device != 0)
        SDL_CloseAudioDevice(s_device);
    s_device = 0;
}

// The timer thread: one buffer period every 1100 samples of real time,
// the first one period after opening (as the first buffer comes back from
// a device).
void run_timer()
{
    using clock = std::chrono::steady_clock;
    uint8_t buffer[BUFFER_SAMPLES];
    std::unique_lock lock(s_timer_mutex);
    for (;;) {
        s_timer_wake.wait(lock, [] { return s_timer_stop || s_running.load(); });
        if (s_timer_stop)
            return;
        auto start = clock::now();
        for (uint64_t n = 1; s_running.load() && !s_timer_stop; ++n) {
            auto due = start + std::chrono::nanoseconds(n * BUFFER_SAMPLES * 1000000000ull / SAMPLE_RATE);
            if (s_timer_wake.wait_until(lock, due, [] { return s_timer_stop || !s_running.load(); }))
                break;
            fill_output_buffer(buffer);
            if (s_output.load() == AudioOutput::File)
                s_samples.insert(s_samples.end(), buffer, buffer + BUFFER_SAMPLES);
        }
    }
}

void start_timer()
{
    std::lock_guard lock(s_timer_mutex);
    if (!s_timer.joinable()) {
        s_timer_stop = false;
        s_timer = std::thread(run_timer);
    }
    s_running = true;
    s_timer_wake.notify_all();
}

void stop_timer()
{
    std::lock_guard lock(s_timer_mutex);
    s_running = false;
    s_timer_wake.notify_all();
}

void put_word(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

}

void configure_audio(AudioOutput output, std::string const& file)
{
    s_output = output;
    s_file = file;
    s_running = false;
    s_request = Request::None;
    s_configured = true;
}

void request_sound_open()
{
    if (!s_configured.load())
        return;
    if (s_output.load() == AudioOutput::Device)
        s_request = Request::Open;
    else
        start_timer();
}

void request_sound_close()
{
    if (!s_configured.load())
        return;
    if (s_output.load() == AudioOutput::Device)
        s_request = Request::Close;
    else
        stop_timer();
}

bool sound_output_open()
{
    return s_running.load();
}

void serve_audio_requests()
{
    switch (s_request.exchange(Request::None)) {
    case Request::Open:
        if (s_running.load())
            break;
        if (open_device()) {
            s_running = true;
            break;
        }
        // No device: the notes are still taken at the device's rate, and
        // the sound is dropped.
        std::fprintf(stderr, "zubrun: no audio device, the sound is not played\n");
        s_output = AudioOutput::Drop;
        start_timer();
        break;
    case Request::Close:
        close_device();
        s_running = false;
        break;
    case Request::None:
        break;
    }
}

bool finish_audio()
{
    if (!s_configured.exchange(false))
        return true;
    close_device();
    if (s_audio_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s_audio_initialised = false;
    {
        std::lock_guard lock(s_timer_mutex);
        s_running = false;
        s_timer_stop = true;
        s_timer_wake.notify_all();
    }
    if (s_timer.joinable())
        s_timer.join();
    release_midi();
    bool ok = true;
    if (s_output.load() == AudioOutput::File)
        ok = write_wave_file(s_file, s_samples.data(), s_samples.size());
    s_samples.clear();
    return ok;
}

bool write_wave_file(std::string const& file, uint8_t const* samples, size_t count)
{
    std::vector<uint8_t> header;
    header.reserve(44);
    auto text = [&](char const* s) { header.insert(header.end(), s, s + 4); };
    text("RIFF");
    put_word(header, uint32_t(36 + count), 4);
    text("WAVE");
    text("fmt ");
    put_word(header, 16, 4);
    put_word(header, 1, 2);           // PCM
    put_word(header, 1, 2);           // mono
    put_word(header, SAMPLE_RATE, 4);
    put_word(header, SAMPLE_RATE, 4); // bytes a second
    put_word(header, 1, 2);           // bytes a sample frame
    put_word(header, 8, 2);           // bits a sample
    text("data");
    put_word(header, uint32_t(count), 4);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size()
        && std::fwrite(samples, 1, count, out) == count;
    return std::fclose(out) == 0 && ok;
}

}
