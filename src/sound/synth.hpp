#pragma once
// The game's sound: a small synthesizer of effects made from a handful of parameters (a waveform,
// a pitch and its slide, an envelope) and a mixer of a few voices that renders one frame's samples
// at a time. Integer arithmetic only, so every host, compiler and processor renders the very same
// samples.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

// 48,000 samples a second, 16-bit, mono: 800 samples a frame of 1/60 s.
inline constexpr std::uint32_t kSampleRate = 48000;
inline constexpr std::size_t kFrameSamples = 800;
// No sample of the mix goes beyond -3 dBFS: 32767 * 10^(-3/20), rounded down.
inline constexpr std::int32_t kPeakLimit = 23197;

enum class Wave : std::uint8_t { Square, Triangle, Saw, Noise };

// One effect's parameters, as assets/sounds.txt gives them (effects_text.hpp reads them).
struct Effect {
    std::string name;
    Wave wave = Wave::Square;
    std::uint32_t pitch = 440;  // Hz at the first sample (for noise, how often it changes)
    std::int32_t slide = 0;     // Hz a second, up or (negative) down; kept within kLowestPitch..kHighestPitch
    std::uint32_t attack = 48;  // samples from silence to the full level (at least 1)
    std::uint32_t sustain = 0;  // samples at the full level
    std::uint32_t decay = 48;   // samples from the full level back to silence (at least 1)
    std::uint32_t duty = 50;    // percent of a square wave's period spent high, 1..99
    std::uint32_t volume = 100; // percent of a voice's full level, 1..100

    // Samples from the first to the last, both silent.
    std::uint32_t Length() const noexcept { return attack + sustain + decay + 1; }
};

inline constexpr std::uint32_t kLowestPitch = 20;
inline constexpr std::uint32_t kHighestPitch = 12000;
// A voice at full level (volume 100) reaches half of full scale: two loud effects together fit
// within full scale before the limiter.
inline constexpr std::int32_t kVoiceLevel = 16384;

// One frame's samples.
using FrameSamples = std::array<std::int16_t, kFrameSamples>;

// A few voices, each playing one effect from its start; Render mixes them, one frame at a time.
// Every voice starts and ends at zero (its envelope does), a voice taken over by a new effect fades
// out what it played over a short ramp, and the mix is limited to kPeakLimit however many voices
// sound. Allocation happens only in the constructor.
class Mixer {
public:
    static constexpr std::size_t kVoices = 8;

    explicit Mixer(std::vector<Effect> effects);
    Mixer(const Mixer&) = delete; // its voices point into its own effects
    Mixer& operator=(const Mixer&) = delete;

    const std::vector<Effect>& Effects() const noexcept { return effects_; }
    // The effect of that name's index, or Effects().size() when there is none.
    std::size_t Find(std::string_view name) const noexcept;

    // Starts an effect: its first sample is the first of the next Render. A free voice plays it,
    // or else the voice that has played longest.
    void Play(std::size_t effect) noexcept;
    // Muted, the mix fades to silence over the next frame; unmuted, it fades back in. With
    // nothing sounding the change is at once (so a mixer muted from the start never sounds).
    void SetMuted(bool muted) noexcept {
        muted_ = muted;
        if (!Sounding()) masterQ16_ = muted ? 0 : 65536;
    }
    bool Muted() const noexcept { return muted_; }
    // The next frame's samples.
    void Render(std::span<std::int16_t, kFrameSamples> out) noexcept;
    // Whether any voice is sounding (or fading).
    bool Sounding() const noexcept;

private:
    struct Voice {
        const Effect* effect = nullptr;
        std::uint32_t age = 0; // samples played
        std::uint32_t phase = 0;
        std::int64_t pitchQ16 = 0; // Hz, 16 fraction bits
        std::int64_t slideQ16 = 0; // per sample
        std::uint32_t envelopeQ30 = 0;
        std::uint16_t noise = 1;   // the noise's shift register
        std::int32_t last = 0;     // the last sample it gave
        std::int32_t fadeFrom = 0; // what it played when taken over, fading to zero
        std::uint32_t fadeLeft = 0;
        std::uint64_t started = 0; // the order voices were started in
    };
    void RenderVoice(Voice& voice, std::span<std::int32_t, kFrameSamples> mix) noexcept;

    std::vector<Effect> effects_;
    std::array<Voice, kVoices> voices_{};
    std::array<std::int32_t, kFrameSamples> mix_{};
    std::uint64_t starts_ = 0;
    std::int64_t limiterQ16_ = 65536; // the limiter's gain
    std::int64_t masterQ16_ = 65536;  // the mute's gain
    bool muted_ = false;
};

} // namespace kelvane
