// The sound: the effects' reader, the synthesizer's waves and envelopes, the mixer's limit and
// mute, the frame's sound from the game's events, and the desktop's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/frame_sound.hpp"
#include "host/sound_queue.hpp"
#include "sound/effects_text.hpp"
#include "sound/synth.hpp"

namespace kelvane {
namespace {

// The samples of `frames` frames of a mixer that plays `effects` from the first frame on.
std::vector<std::int32_t> Render(Mixer& mixer, std::size_t frames) {
    std::vector<std::int32_t> all;
    FrameSamples frame;
    for (std::size_t f = 0; f < frames; ++f) {
        mixer.Render(frame);
        all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
}

Effect Tone(Wave wave, std::uint32_t pitch, std::uint32_t volume = 100) {
    Effect e;
    e.name = "tone";
    e.wave = wave;
    e.pitch = pitch;
    e.attack = 48;
    e.sustain = 960;
    e.decay = 96;
    e.volume = volume;
    return e;
}

// Upward crossings of zero between samples `from` and `to`.
int Crossings(const std::vector<std::int32_t>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) ++n;
    return n;
}

TEST(Effects, ReadingNamesTheLineOfEachMistake) {
    const std::string ok = "effect a\nwave square\npitch 440\nattack 1\ndecay 1\n";
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"wave square\n", "sounds.txt:1: \"wave\" before the first \"effect NAME\" line"},
        {ok + "tone 3\n", "sounds.txt:6: unknown line \"tone\""},
        {ok + "effect a\n", "sounds.txt:6: a second effect named \"a\""},
        {ok + "effect\n", "sounds.txt:6: an effect needs a one-word name"},
        {ok + "effect b c\n", "sounds.txt:6: an effect needs a one-word name"},
        {ok + "pitch 300\n", "sounds.txt:6: a second \"pitch\" line in the effect \"a\""},
        {"effect a\nwave sine\n", "sounds.txt:2: unknown wave \"sine\""},
        {"effect a\npitch 19\n", "sounds.txt:2: \"pitch\" must be 20..12000, got 19"},
        {"effect a\npitch 12001\n", "sounds.txt:2: \"pitch\" must be 20..12000, got 12001"},
        {"effect a\nattack 0\n", "sounds.txt:2: \"attack\" must be 1..1000, got 0"},
        {"effect a\ndecay 0\n", "sounds.txt:2: \"decay\" must be 1..2000, got 0"},
        {"effect a\nduty 100\n", "sounds.txt:2: \"duty\" must be 1..99, got 100"},
        {"effect a\nvolume 101\n", "sounds.txt:2: \"volume\" must be 1..100, got 101"},
        {"effect a\nslide -48001\n", "sounds.txt:2: \"slide\" must be -48000..48000, got -48001"},
        {"effect a\npitch 4x0\n", "sounds.txt:2: \"pitch\" needs a whole number, got \"4x0\""},
        {"effect a\npitch\n", "sounds.txt:2: \"pitch\" needs a whole number, got \"\""},
        {"# nothing\n", "sounds.txt:1: no effect"},
        {"\neffect a\nwave saw\npitch 100\nattack 1\n", "sounds.txt:2: the effect \"a\" has no \"decay\" line"},
        {"effect a\nwave saw\nattack 1\ndecay 1\neffect b\n", "sounds.txt:1: the effect \"a\" has no \"pitch\" line"},
    };
    for (const Case& c : cases) {
        try {
            ReadEffects(c.text, "sounds.txt");
            ADD_FAILURE() << c.text << ": read without an error";
        } catch (const EffectsError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << c.text << ": " << e.what();
        }
    }
    // The edges themselves are read, and milliseconds become samples at 48,000 a second.
    const std::vector<Effect> edges =
        ReadEffects("# the edges\neffect x\r\nwave noise\npitch 20\nslide -48000\nattack 1\nsustain 0\n"
                    "decay 2000\nduty 1\nvolume 1\n  \neffect y\nwave triangle\npitch 12000\nattack 1000\ndecay 1\n",
                    "sounds.txt");
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].name, "x");
    EXPECT_EQ(edges[0].wave, Wave::Noise);
    EXPECT_EQ(edges[0].slide, -48000);
    EXPECT_EQ(edges[0].attack, 48u);
    EXPECT_EQ(edges[0].decay, 96000u);
    EXPECT_EQ(edges[0].Length(), 48u + 96000u + 1u);
    EXPECT_EQ(edges[1].pitch, 12000u);
    EXPECT_EQ(edges[1].attack, 48000u);
    EXPECT_EQ(edges[1].duty, 50u); // the defaults
    EXPECT_EQ(edges[1].volume, 100u);
}

// The effects built in: every kind of event has its own, different from the others', and none
// lasts over a second.
TEST(Effects, TheShippedSetHasADistinctEffectForEveryEvent) {
    const std::vector<Effect> effects = ShippedEffects();
    std::set<std::string> sounds;
    for (std::size_t k = 0; k < kEventKinds; ++k) {
        const std::string_view name = EffectName(static_cast<EventKind>(k));
        const auto it = std::find_if(effects.begin(), effects.end(), [&](const Effect& e) { return e.name == name; });
        ASSERT_NE(it, effects.end()) << name;
        EXPECT_LE(it->Length(), kSampleRate) << name;
        sounds.insert(std::to_string(static_cast<int>(it->wave)) + " " + std::to_string(it->pitch) + " " +
                      std::to_string(it->slide) + " " + std::to_string(it->Length()));
    }
    EXPECT_EQ(sounds.size(), kEventKinds);
    EXPECT_NO_THROW(FrameSound());
}

// Each wave at its pitch: upward zero crossings in the 960 samples at full level (20 ms), and the
// square's full level, 32767 scaled by the voice's level 16384 / 32768 (16383, or -16384 below).
TEST(Synth, EachWaveSoundsAtItsPitch) {
    struct Case {
        Wave wave;
        std::uint32_t pitch;
        std::int32_t slide;
        int crossings; // in the 20 ms of sustain
    };
    const Case cases[] = {
        {Wave::Square, 1000, 0, 20},
        {Wave::Triangle, 1000, 0, 20},
        {Wave::Saw, 1000, 0, 20},
        {Wave::Square, 500, 0, 10},
        {Wave::Saw, 3000, 0, 60},
        // 1000 Hz rising 48,000 Hz a second (1 Hz a sample) from the first sample: 1048 Hz at the
        // sustain's start, 2008 Hz at its end, 30.5 periods between.
        {Wave::Square, 1000, 48000, 30},
        // Falling from 200 Hz, it reaches the lowest pitch, 20 Hz, in 3.75 ms and stays there: less
        // than a period in the sustain.
        {Wave::Saw, 200, -48000, 0},
    };
    for (const Case& c : cases) {
        Effect e = Tone(c.wave, c.pitch);
        e.slide = c.slide;
        Mixer mixer({e});
        mixer.Play(0);
        const std::vector<std::int32_t> s = Render(mixer, 2);
        EXPECT_NEAR(Crossings(s, 48, 48 + 960), c.crossings, 1) << static_cast<int>(c.wave) << " " << c.pitch;
        if (c.wave == Wave::Square) {
            for (std::size_t i = 48; i < 48 + 960; ++i)
                ASSERT_TRUE(s[i] == 16383 || s[i] == -16384) << i << ": " << s[i];
        }
    }
    // The square's duty: the part of each period spent high.
    for (const std::uint32_t duty : {10u, 25u, 50u, 90u}) {
        Effect e = Tone(Wave::Square, 1000);
        e.duty = duty;
        Mixer mixer({e});
        mixer.Play(0);
        const std::vector<std::int32_t> s = Render(mixer, 2);
        const auto high = std::count_if(s.begin() + 48, s.begin() + 48 + 960, [](std::int32_t v) { return v > 0; });
        EXPECT_NEAR(static_cast<double>(high), 960.0 * duty / 100.0, 20.0) << duty;
    }
    // Noise: full level, both ways, no pitch to be heard in it.
    Mixer noise({Tone(Wave::Noise, 8000)});
    noise.Play(0);
    const std::vector<std::int32_t> n = Render(noise, 2);
    const auto up = std::count_if(n.begin() + 48, n.begin() + 48 + 960, [](std::int32_t v) { return v == 16383; });
    EXPECT_GT(up, 300);
    EXPECT_LT(up, 660);
}

// Every effect starts and ends at zero, rises within its attack and falls within its decay.
TEST(Synth, EveryVoiceStartsAndEndsAtZero) {
    for (const Effect& e : ShippedEffects()) {
        Mixer mixer({e});
        mixer.Play(0);
        const std::vector<std::int32_t> s = Render(mixer, e.Length() / kFrameSamples + 2);
        const std::int32_t level = 16384 * static_cast<std::int32_t>(e.volume) / 100;
        EXPECT_EQ(s[0], 0) << e.name;
        EXPECT_NE(*std::max_element(s.begin(), s.begin() + e.Length()), 0) << e.name;
        for (std::uint32_t i = 0; i < e.attack; ++i)
            ASSERT_LE(std::abs(s[i]), level * static_cast<std::int64_t>(i) / e.attack + 1) << e.name << " " << i;
        const std::uint32_t last = e.Length() - 1;
        for (std::uint32_t i = last - e.decay; i <= last; ++i)
            ASSERT_LE(std::abs(s[i]), level * static_cast<std::int64_t>(last - i) / e.decay + 1) << e.name << " " << i;
        EXPECT_EQ(s[last], 0) << e.name;
        EXPECT_TRUE(std::all_of(s.begin() + last, s.end(), [](std::int32_t v) { return v == 0; })) << e.name;
        EXPECT_FALSE(mixer.Sounding()) << e.name;
    }
}

// The mix never passes -3 dBFS (23197): two voices whose peaks add up below it sound as they
// are; three, or eight, are brought down to it, and stay close to it rather than far below.
TEST(Mixer, TheMixIsLimitedToMinus3dBFS) {
    struct Case {
        int voices;
        std::uint32_t volume;
        std::int32_t high, low; // the sustain's two levels, when not limited
    };
    // A voice at volume 70: level 11468, so a square sample is 32767 * 11468 >> 15 = 11467 (or
    // -11468 below); two of them in step add up to 22934 and -22936.
    const Case cases[] = {{1, 100, 16383, -16384}, {2, 70, 22934, -22936}, {3, 70, 0, 0}, {8, 100, 0, 0}};
    for (const Case& c : cases) {
        Mixer mixer({Tone(Wave::Square, 1000, c.volume)});
        for (int v = 0; v < c.voices; ++v) mixer.Play(0);
        const std::vector<std::int32_t> s = Render(mixer, 2);
        const std::int32_t peak = std::abs(*std::max_element(
            s.begin(), s.end(), [](std::int32_t a, std::int32_t b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LE(peak, kPeakLimit) << c.voices;
        if (c.high != 0) {
            for (std::size_t i = 48; i < 48 + 960; ++i)
                ASSERT_TRUE(s[i] == c.high || s[i] == c.low) << c.voices << " voices, " << i << ": " << s[i];
        } else {
            EXPECT_GE(peak, kPeakLimit - 200) << c.voices;
            const auto near = std::count_if(s.begin() + 900, s.begin() + 1000,
                                            [](std::int32_t v) { return std::abs(v) >= kPeakLimit - 400; });
            EXPECT_EQ(near, 100) << c.voices << " voices: in the second frame, held at the limit";
        }
    }
}

// Muted, the sound fades out over one frame and stays silent; unmuted, it fades in over one.
TEST(Mixer, MutingFadesOutOverAFrameAndBackIn) {
    Effect e = Tone(Wave::Square, 1000);
    e.sustain = 48000;
    Mixer mixer({e});
    mixer.Play(0);
    FrameSamples f;
    mixer.Render(f);
    mixer.SetMuted(true);
    mixer.Render(f);
    EXPECT_GE(std::abs(f[0]), 16000);
    EXPECT_LE(std::abs(f[400]), 8300);
    EXPECT_LE(std::abs(f[799]), 30);
    for (int frame = 0; frame < 3; ++frame) {
        mixer.Render(f);
        EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](std::int16_t v) { return v == 0; }));
    }
    mixer.SetMuted(false);
    mixer.Render(f);
    EXPECT_LE(std::abs(f[0]), 30);
    EXPECT_GE(std::abs(f[799]), 16000);
}

// A voice taken over (a ninth effect with eight sounding) fades out what it played instead of
// stopping it: no sample jumps further than the waves themselves do.
TEST(Mixer, ANinthEffectTakesOverTheOldestVoiceWithoutAJump) {
    Effect held = Tone(Wave::Triangle, 100, 10);
    held.sustain = 48000;
    Effect next = Tone(Wave::Triangle, 100, 10);
    Mixer mixer({held, next});
    FrameSamples f;
    for (int v = 0; v < 8; ++v) {
        mixer.Play(0);
        mixer.Render(f); // a frame apart, out of step
    }
    const std::int16_t before = f[799];
    mixer.Play(1);
    mixer.Render(f);
    // A triangle at 100 Hz, volume 10, moves by at most 1638 * 4 / 480 (14) a sample; eight of them
    // 110, and a stopped voice would jump by up to 1638.
    EXPECT_LE(std::abs(f[0] - before), 120);
    for (std::size_t i = 1; i < kFrameSamples; ++i) ASSERT_LE(std::abs(f[i] - f[i - 1]), 120) << i;
}

// The frame's sound: each kind of event starts its effect in its frame, once a frame.
TEST(FrameSoundTest, EachEventStartsItsEffectInItsFrameOnce) {
    FrameSound sound;
    FrameEvents none;
    FrameSamples f;
    sound.Frame(none, f);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](std::int16_t v) { return v == 0; }));
    FrameEvents jump;
    jump.Add({.kind = EventKind::Jump});
    sound.Frame(jump, f);
    EXPECT_EQ(f[0], 0);
    EXPECT_TRUE(std::any_of(f.begin(), f.begin() + 10, [](std::int16_t v) { return v != 0; }));
    FrameSamples once;
    FrameSound other;
    other.Frame(none, once);
    other.Frame(jump, once);
    FrameEvents twice;
    twice.Add({.kind = EventKind::Jump});
    twice.Add({.kind = EventKind::Jump});
    FrameSound third;
    FrameSamples doubled;
    third.Frame(none, doubled);
    third.Frame(twice, doubled);
    EXPECT_EQ(once, doubled);
}

// The desktop's queue against a device that plays 48,000 samples a second, with frames coming a
// little slower (the clock never makes up lost time), on time, late after a stall, or a little
// faster than the device plays: after the first frame the device never runs dry, and no more
// than four frames ever wait.
TEST(SoundQueueTest, TheDeviceNeverRunsDryAndNeverHoldsMoreThanFourFrames) {
    struct Case {
        double frameRate;
        int stallAt; // a frame after which the loop stalls for 100 ms; 0 for none
    };
    const Case cases[] = {{60.0, 0}, {59.5, 0}, {57.0, 0}, {60.3, 0}, {60.0, 300}};
    for (const Case& c : cases) {
        SoundQueue queue;
        FrameSamples frame{};
        double queued = 0, t = 0;
        double most = 0;
        int dry = 0;
        for (int n = 1; n <= 1200; ++n) {
            // Some frames have sound, which is never left out.
            frame.fill(n % 7 == 0 ? 1000 : 0);
            frame[kFrameSamples - 1] = 0;
            queued += static_cast<double>(queue.Next(static_cast<std::size_t>(queued), frame).size());
            most = std::max(most, queued);
            const double next = t + 1.0 / c.frameRate + (n == c.stallAt ? 0.1 : 0.0);
            const double played = (next - t) * kSampleRate;
            if (played > queued && n != c.stallAt) ++dry;
            queued = std::max(0.0, queued - played);
            t = next;
        }
        EXPECT_EQ(dry, 0) << c.frameRate;
        EXPECT_LE(most, 4.0 * kFrameSamples + 1) << c.frameRate;
    }
}

} // namespace
} // namespace kelvane
