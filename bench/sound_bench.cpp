// The sound: one frame (800 samples) mixed with every voice sounding, two of each wave, the
// effects in their sustain (the envelope, the slide, the limiter and the mute's gain all at work).
#include <benchmark/benchmark.h>

#include <vector>

#include "sound/synth.hpp"

namespace {

using namespace kelvane;

void BM_MixFrameEightVoices(benchmark::State& state) {
    std::vector<Effect> effects;
    for (const Wave wave : {Wave::Square, Wave::Triangle, Wave::Saw, Wave::Noise}) {
        Effect e;
        e.wave = wave;
        e.pitch = 300 + 200 * static_cast<std::uint32_t>(wave);
        e.slide = 50;
        e.attack = 48;
        e.sustain = 48000 * 2;
        e.decay = 480;
        e.duty = 30;
        e.volume = 90; // eight of them pass the limit: the limiter works every frame
        effects.push_back(e);
    }
    Mixer mixer(effects);
    FrameSamples out{};
    int frames = 0;
    for (auto _ : state) {
        if (frames++ % 100 == 0) // a fresh set well before the sustain ends (120 frames)
            for (std::size_t v = 0; v < Mixer::kVoices; ++v) mixer.Play(v % effects.size());
        mixer.Render(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["voices"] = static_cast<double>(Mixer::kVoices);
}
BENCHMARK(BM_MixFrameEightVoices);

// Most frames: nothing sounds.
void BM_MixFrameSilent(benchmark::State& state) {
    Mixer mixer({Effect{}});
    FrameSamples out{};
    for (auto _ : state) {
        mixer.Render(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MixFrameSilent);

} // namespace
