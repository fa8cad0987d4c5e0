/*
 * Plays the game's samples through a ring of buffers that waveOut reads while they are queued.
 * Queue works out how much the device still has to play, lets SoundQueue choose what to add, and
 * hands that over in the next buffer of the ring. A null device_ means no sound: Queue and Close
 * then do nothing.
 */
#include "waveout_sound.hpp"

#include <algorithm>

namespace kelvane {

std::string WaveOutSound::Open() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    const MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result == MMSYSERR_NOERROR) return {};
    // Queue and Close take any other value for an open device.
    device_ = nullptr;
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR || text[0] == '\0')
        return "waveOut error " + std::to_string(result);
    return text;
}

void WaveOutSound::Queue(std::span<const std::int16_t, kFrameSamples> samples) {
    if (device_ == nullptr) return;
    MMTIME played{};
    played.wType = TIME_SAMPLES;
    std::size_t queued = 0;
    // The device may answer in another unit than asked, so the type is checked again; without a
    // sample count, queued stays 0. With 2400 written and 1600 played, 800 are queued.
    if (waveOutGetPosition(device_, &played, sizeof played) == MMSYSERR_NOERROR && played.wType == TIME_SAMPLES)
        queued = written_ - played.u.sample; // both wrap alike after 2^32 samples
    const std::span<const std::int16_t> out = queue_.Next(queued, samples);
    if (out.empty()) return;
    Buffer& buffer = buffers_[next_];
    if (buffer.prepared) {
        if ((buffer.header.dwFlags & WHDR_DONE) == 0) return; // every buffer still playing: none is lost but this
        // The header must be released before it is cleared and filled for its next use.
        waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
        buffer.prepared = false;
    }
    std::copy(out.begin(), out.end(), buffer.samples.begin());
    buffer.header = WAVEHDR{};
    buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.samples.data());
    buffer.header.dwBufferLength = static_cast<DWORD>(out.size_bytes());
    if (waveOutPrepareHeader(device_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR) return;
    buffer.prepared = true;
    if (waveOutWrite(device_, &buffer.header, sizeof buffer.header) != MMSYSERR_NOERROR) return;
    // Counts only what the device accepted, or the difference from its play position would be
    // wrong.
    written_ += static_cast<std::uint32_t>(out.size());
    next_ = (next_ + 1) % kBuffers;
}

void WaveOutSound::Close() {
    if (device_ == nullptr) return;
    // Must come first: waveOut refuses to unprepare a buffer still queued, or to close a device
    // that has one.
    waveOutReset(device_); // every buffer comes back done
    for (Buffer& buffer : buffers_)
        if (buffer.prepared) {
            waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
            buffer.prepared = false;
        }
    waveOutClose(device_);
    device_ = nullptr;
}

} // namespace kelvane
