#pragma once
// A frame's sound from its events: each kind of event has its effect (assets/sounds.txt names
// them after the events), started in the frame the event happened in; the mixer renders the
// frame's samples. One owner of the mixer for a session; kelvane-replay --audio runs the same.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "game/events.hpp"
#include "sound/synth.hpp"

namespace kelvane {

inline constexpr std::size_t kEventKinds = 10;

// The effect each kind of event plays, by its name in assets/sounds.txt.
std::string_view EffectName(EventKind kind) noexcept;

class FrameSound {
public:
    // On the effects built in; an effect missing for a kind of event raises EffectsError.
    FrameSound();

    // The frame's samples: each kind of event in `events` starts its effect once (a frame with
    // three gems plays one), at the frame's first sample.
    void Frame(const FrameEvents& events, std::span<std::int16_t, kFrameSamples> out) noexcept;
    // Muted, the sound fades to silence over the next frame, and comes back the same way.
    void SetMuted(bool muted) noexcept { mixer_.SetMuted(muted); }
    bool Muted() const noexcept { return mixer_.Muted(); }

private:
    Mixer mixer_;
    std::array<std::size_t, kEventKinds> effectOf_{};
};

} // namespace kelvane
