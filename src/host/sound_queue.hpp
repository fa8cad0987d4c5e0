#pragma once
// What a desktop host hands its sound device each frame, to keep the device's queue short without
// gaps. The frames run at 60 a second at most (the frame clock never makes up lost time), so the
// device, playing 48,000 samples a second, drains a little faster than the frames fill it:
//   - with less than a frame's samples still waiting, the frame's samples are preceded by the
//     last sample sent, held, until a frame waits before them: the queue holds two frames again,
//     and the sound goes on at the level it had (every effect ends at zero, so this is a pause of
//     its silence or a step-free hold, never a click);
//   - with more than three frames waiting (a device that plays slower than the clock, or a stall
//     that passed), a silent frame is left out; a frame with sound is always sent.
// So each frame's sound enters the queue in the frame of its event, behind one to three frames.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/synth.hpp"

namespace kelvane {

class SoundQueue {
public:
    // The samples to queue now, given how many still wait in the device's queue and this frame's;
    // valid until the next call.
    std::span<const std::int16_t> Next(std::size_t queued, std::span<const std::int16_t, kFrameSamples> frame) noexcept;

private:
    std::array<std::int16_t, 2 * kFrameSamples> out_{};
    std::int16_t last_ = 0;
};

} // namespace kelvane
