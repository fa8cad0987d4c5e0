#include "sound/synth.hpp"

#include <algorithm>

namespace kelvane {

namespace {

constexpr std::uint32_t kFullQ30 = 1u << 30;
// 2^32 / 48000 in 16 fraction bits: a pitch in Hz (Q16) times this, shifted by 32, is the phase's
// step a sample.
constexpr std::uint64_t kPhasePerHzQ16 = (std::uint64_t{1} << 48) / kSampleRate;
// A voice taken over fades out what it played over this many samples (1.3 ms).
constexpr std::uint32_t kTakeOverFade = 64;
// The limiter's gain comes back up by at most this much a frame (Q16): full gain within 8 frames.
constexpr std::int64_t kLimiterRelease = 65536 / 8;

template <Wave W> std::int32_t WaveAt(std::uint32_t phase, std::uint32_t dutyPhase, std::uint16_t noise) noexcept {
    if constexpr (W == Wave::Square) {
        return phase < dutyPhase ? 32767 : -32767;
    } else if constexpr (W == Wave::Saw) {
        return static_cast<std::int32_t>(phase >> 16) - 32768;
    } else if constexpr (W == Wave::Triangle) {
        const auto t = static_cast<std::int32_t>(phase >> 16);
        return t < 32768 ? 2 * t - 32768 : 98302 - 2 * t;
    } else {
        return (noise & 1) != 0 ? 32767 : -32767;
    }
}

// One voice's samples from its age on, added to `mix`, in runs of one stage of the envelope each
// (attack, sustain, decay, and the last sample, silent), so that the loop over a run has no
// branch but the wave's own.
template <Wave W>
void RenderWave(const Effect& e, std::uint32_t& age, std::uint32_t& phase, std::int64_t& pitchQ16,
                std::int64_t slideQ16, std::uint32_t& envelopeQ30, std::uint16_t& noise, std::int32_t& last,
                std::span<std::int32_t, kFrameSamples> mix) noexcept {
    const auto dutyPhase = static_cast<std::uint32_t>((std::uint64_t{e.duty} << 32) / 100);
    const std::uint32_t attackStep = kFullQ30 / e.attack;
    const std::uint32_t decayStep = kFullQ30 / e.decay;
    const std::uint32_t sustainEnd = e.attack + e.sustain;
    const std::uint32_t end = sustainEnd + e.decay; // the last sample, silent
    const std::int64_t level = std::int64_t{kVoiceLevel} * e.volume / 100;
    constexpr std::int64_t lowest = std::int64_t{kLowestPitch} << 16, highest = std::int64_t{kHighestPitch} << 16;
    std::size_t i = 0;
    while (i < kFrameSamples && age <= end) {
        // The run: its length, the envelope at its start and its change a sample.
        std::uint32_t runEnd = end + 1;
        std::int64_t envelope = 0, change = 0;
        if (age < e.attack) {
            runEnd = e.attack;
            envelope = std::int64_t{age} * attackStep;
            change = attackStep;
        } else if (age < sustainEnd) {
            runEnd = sustainEnd;
            envelope = kFullQ30;
        } else if (age < end) {
            runEnd = end;
            envelope = kFullQ30 - std::int64_t{age - sustainEnd} * decayStep;
            change = -std::int64_t{decayStep};
        }
        const std::size_t n = std::min<std::size_t>(kFrameSamples - i, runEnd - age);
        for (std::size_t k = 0; k < n; ++k, ++i) {
            const std::int32_t wave = WaveAt<W>(phase, dutyPhase, noise);
            const std::int64_t gainQ15 = ((envelope >> 15) * level) >> 15;
            last = static_cast<std::int32_t>((wave * gainQ15) >> 15);
            mix[i] += last;
            envelope += change;
            const auto step = static_cast<std::uint32_t>((static_cast<std::uint64_t>(pitchQ16) * kPhasePerHzQ16) >> 32);
            const std::uint32_t next = phase + step;
            if constexpr (W == Wave::Noise) {
                if (next < phase) { // a period has passed: the register shifts (taps 16, 14, 13, 11)
                    const auto bit =
                        static_cast<std::uint16_t>((noise ^ (noise >> 2) ^ (noise >> 3) ^ (noise >> 5)) & 1);
                    noise = static_cast<std::uint16_t>((noise >> 1) | (bit << 15));
                }
            }
            phase = next;
            pitchQ16 = std::clamp(pitchQ16 + slideQ16, lowest, highest);
        }
        age += static_cast<std::uint32_t>(n);
        envelopeQ30 = static_cast<std::uint32_t>(envelope);
    }
}

} // namespace

Mixer::Mixer(std::vector<Effect> effects) : effects_(std::move(effects)) {}

std::size_t Mixer::Find(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < effects_.size(); ++i)
        if (effects_[i].name == name) return i;
    return effects_.size();
}

void Mixer::Play(std::size_t effect) noexcept {
    if (effect >= effects_.size()) return;
    // A silent voice first, then one that is only fading, then the one that has played longest.
    Voice* voice = nullptr;
    for (Voice& v : voices_)
        if (v.effect == nullptr && v.fadeLeft == 0) {
            voice = &v;
            break;
        }
    for (Voice& v : voices_)
        if (voice == nullptr && v.effect == nullptr) voice = &v;
    if (voice == nullptr)
        voice = &*std::min_element(voices_.begin(), voices_.end(),
                                   [](const Voice& a, const Voice& b) { return a.started < b.started; });
    if (voice->effect != nullptr || voice->fadeLeft != 0) {
        // What it plays now fades out from its last sample, so nothing jumps.
        const std::int32_t from = voice->effect != nullptr ? voice->last : 0;
        const std::int32_t fading =
            voice->fadeLeft != 0
                ? static_cast<std::int32_t>(voice->fadeFrom * std::int64_t{voice->fadeLeft} / kTakeOverFade)
                : 0;
        voice->fadeFrom = from + fading;
        voice->fadeLeft = kTakeOverFade;
    }
    const Effect& e = effects_[effect];
    voice->effect = &e;
    voice->age = 0;
    voice->phase = 0;
    voice->pitchQ16 = std::int64_t{e.pitch} << 16;
    voice->slideQ16 = (std::int64_t{e.slide} * 65536) / std::int64_t{kSampleRate};
    voice->envelopeQ30 = 0;
    voice->noise = 0xACE1;
    voice->last = 0;
    voice->started = ++starts_;
}

bool Mixer::Sounding() const noexcept {
    return std::any_of(voices_.begin(), voices_.end(),
                       [](const Voice& v) { return v.effect != nullptr || v.fadeLeft != 0; });
}

void Mixer::RenderVoice(Voice& v, std::span<std::int32_t, kFrameSamples> mix) noexcept {
    for (std::size_t i = 0; v.fadeLeft != 0 && i < kFrameSamples; ++i, --v.fadeLeft)
        mix[i] += static_cast<std::int32_t>(v.fadeFrom * std::int64_t{v.fadeLeft} / kTakeOverFade);
    if (v.effect == nullptr) return;
    const Effect& e = *v.effect;
    switch (e.wave) {
    case Wave::Square:
        RenderWave<Wave::Square>(e, v.age, v.phase, v.pitchQ16, v.slideQ16, v.envelopeQ30, v.noise, v.last, mix);
        break;
    case Wave::Triangle:
        RenderWave<Wave::Triangle>(e, v.age, v.phase, v.pitchQ16, v.slideQ16, v.envelopeQ30, v.noise, v.last, mix);
        break;
    case Wave::Saw:
        RenderWave<Wave::Saw>(e, v.age, v.phase, v.pitchQ16, v.slideQ16, v.envelopeQ30, v.noise, v.last, mix);
        break;
    case Wave::Noise:
        RenderWave<Wave::Noise>(e, v.age, v.phase, v.pitchQ16, v.slideQ16, v.envelopeQ30, v.noise, v.last, mix);
        break;
    }
    if (v.age >= e.Length()) {
        v.effect = nullptr;
        v.last = 0;
    }
}

void Mixer::Render(std::span<std::int16_t, kFrameSamples> out) noexcept {
    if (!Sounding()) { // silence, whatever the gains: they move on as they would
        std::fill(out.begin(), out.end(), std::int16_t{0});
        limiterQ16_ = std::min<std::int64_t>(65536, limiterQ16_ + kLimiterRelease);
        masterQ16_ = muted_ ? 0 : 65536;
        return;
    }
    mix_.fill(0);
    for (Voice& v : voices_) RenderVoice(v, mix_);

    // The limiter: a gain for the frame that keeps its peak within the limit, falling at once and
    // rising back over a few frames, in a ramp across the frame.
    std::int32_t peak = 0;
    for (const std::int32_t s : mix_) peak = std::max(peak, s < 0 ? -s : s);
    const std::int64_t needed = peak > kPeakLimit ? (std::int64_t{kPeakLimit} << 16) / peak : 65536;
    const std::int64_t limiterFrom = std::min(limiterQ16_, needed);
    const std::int64_t limiterTo = std::min(needed, limiterFrom + kLimiterRelease);
    const std::int64_t masterFrom = masterQ16_;
    const std::int64_t masterTo = muted_ ? 0 : 65536;
    // The gains in 32 fraction bits, each a step a sample.
    constexpr auto n = static_cast<std::int64_t>(kFrameSamples);
    const std::int64_t limiterStep = ((limiterTo - limiterFrom) << 16) / n;
    const std::int64_t masterStep = ((masterTo - masterFrom) << 16) / n;
    std::int64_t limiter = limiterFrom << 16, master = masterFrom << 16;
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
        limiter += limiterStep;
        master += masterStep;
        const std::int64_t gainQ16 = ((limiter >> 16) * (master >> 16)) >> 16;
        const std::int64_t s = (std::int64_t{mix_[i]} * gainQ16) >> 16;
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(s, -kPeakLimit, kPeakLimit));
    }
    limiterQ16_ = limiterTo;
    masterQ16_ = masterTo;
}

} // namespace kelvane
