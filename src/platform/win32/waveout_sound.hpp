#pragma once
// The game's sound on Windows, through waveOut (winmm): 48,000 samples a second of 16-bit mono,
// a frame's samples in one buffer of a small ring, the device's queue kept short by SoundQueue.
// waveOut rather than WASAPI: no COM and no device enumeration, in every Windows and in wine, and
// a queue of one to three frames (17 to 50 ms) is well within what it keeps without gaps; the
// lower latency WASAPI could give would go unused at 60 frames a second.
#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "host/sound_queue.hpp" // and kFrameSamples, kSampleRate

namespace kelvane {

class WaveOutSound {
public:
    WaveOutSound() = default;
    ~WaveOutSound() { Close(); }
    WaveOutSound(const WaveOutSound&) = delete;
    WaveOutSound& operator=(const WaveOutSound&) = delete;

    // Opens the default device; an empty string when it opened, else why it did not.
    std::string Open();
    // One frame's samples onto the device's queue; nothing without a device.
    void Queue(std::span<const std::int16_t, kFrameSamples> samples);
    void Close();

private:
    static constexpr std::size_t kBuffers = 8; // a frame or two each: more than the queue ever holds
    struct Buffer {
        WAVEHDR header{};
        std::array<std::int16_t, 2 * kFrameSamples> samples{};
        bool prepared = false;
    };
    HWAVEOUT device_ = nullptr;
    std::array<Buffer, kBuffers> buffers_{};
    std::size_t next_ = 0;
    std::uint32_t written_ = 0; // samples handed to the device, counted as the device counts them
    SoundQueue queue_;
};

} // namespace kelvane
