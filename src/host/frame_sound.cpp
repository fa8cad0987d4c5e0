/*
 * Links each kind of event to an effect in the mixer. Construction looks every name up once and
 * keeps the indices, so a frame works with numbers alone. Each frame then starts the effects its
 * events call for and renders the samples.
 */
#include "host/frame_sound.hpp"

#include <string>

#include "sound/effects_text.hpp"

namespace kelvane {

static_assert(static_cast<std::size_t>(EventKind::Goal) + 1 == kEventKinds, "every kind of event has its effect");

std::string_view EffectName(EventKind kind) noexcept {
    switch (kind) {
    case EventKind::Jump: return "jump";
    case EventKind::Slide: return "slide";
    case EventKind::Shot: return "shot";
    case EventKind::Landing: return "landing";
    case EventKind::Gem: return "gem";
    case EventKind::TargetBroken: return "target";
    case EventKind::WalkerRemoved: return "walker";
    case EventKind::Checkpoint: return "checkpoint";
    case EventKind::Restart: return "restart";
    case EventKind::Goal: return "goal";
    }
    return {};
}

// Find answers Effects().size() for an unknown name, so that value is refused here and Frame can
// pass its indices on unchecked.
FrameSound::FrameSound() : mixer_(ShippedEffects()) {
    for (std::size_t k = 0; k < kEventKinds; ++k) {
        const std::string_view name = EffectName(static_cast<EventKind>(k));
        effectOf_[k] = mixer_.Find(name);
        if (effectOf_[k] == mixer_.Effects().size())
            throw EffectsError("assets/sounds.txt: no effect \"" + std::string(name) + "\"");
    }
}

void FrameSound::Frame(const FrameEvents& events, std::span<std::int16_t, kFrameSamples> out) noexcept {
    std::array<bool, kEventKinds> started{};
    for (const GameEvent& event : events) {
        const auto k = static_cast<std::size_t>(event.kind);
        if (k >= kEventKinds || started[k]) continue;
        // Marking the kind makes later events of it in this frame skip Play.
        started[k] = true;
        mixer_.Play(effectOf_[k]);
    }
    // Runs after the Play calls, and also when there are no events, so sounds already playing
    // continue.
    mixer_.Render(out);
}

} // namespace kelvane
