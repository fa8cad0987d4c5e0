/*
 * Places the frame in out_ behind a pad of at most one frame, so two frames of room suffice, and
 * keeps its last sample for the next call's pad.
 */
#include "host/sound_queue.hpp"

#include <algorithm>

namespace kelvane {

std::span<const std::int16_t> SoundQueue::Next(std::size_t queued,
                                               std::span<const std::int16_t, kFrameSamples> frame) noexcept {
    const bool silent = last_ == 0 && std::all_of(frame.begin(), frame.end(), [](std::int16_t s) { return s == 0; });
    if (queued > 3 * kFrameSamples && silent) return {};
    // With 100 samples waiting, the pad is kFrameSamples - 100.
    const std::size_t pad = queued < kFrameSamples ? kFrameSamples - queued : 0;
    std::fill_n(out_.begin(), pad, last_);
    std::copy(frame.begin(), frame.end(), out_.begin() + static_cast<std::ptrdiff_t>(pad));
    last_ = frame[kFrameSamples - 1];
    return std::span<const std::int16_t>(out_.data(), pad + kFrameSamples);
}

} // namespace kelvane
