// The frame clock driven by a fake counter: which of the three paths an idle call takes, and the
// pace it keeps after slow frames and stalls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/frame_clock.hpp"

namespace {

using kelvane::FrameClock;
using kelvane::kFramePeriod;
using kelvane::kShortWait;

// A counter at 1 GHz (nanoseconds) unless told otherwise; records the sleeps it is asked for.
class FakeClock final : public kelvane::ClockPlatform {
public:
    std::int64_t frequency = 1'000'000'000;
    std::int64_t counter = 0;
    std::vector<std::uint32_t> sleeps;
    int frequencyQueries = 0;
    int counterQueries = 0;

    std::int64_t QueryFrequency() override {
        ++frequencyQueries;
        return frequency;
    }
    std::int64_t QueryCounter() override {
        ++counterQueries;
        return counter;
    }
    void Sleep(std::uint32_t ms) override { sleeps.push_back(ms); }
    void Advance(double seconds) { counter += static_cast<std::int64_t>(std::llround(seconds * 1e9)); }
};

constexpr std::int64_t kMs = 1'000'000; // counts per millisecond at 1 GHz

struct Harness {
    FakeClock fake;
    FrameClock clock;
    int frames = 0;
    double frameCost = 0.0; // seconds each frame takes on the fake counter

    // One idle call; true when it ran a frame.
    bool Idle() {
        const int before = frames;
        clock.Idle(fake, [this] {
            ++frames;
            fake.Advance(frameCost);
        });
        return frames > before;
    }
};

TEST(FrameClock, FirstCallRunsAFrameWhateverTheCounterReads) {
    for (std::int64_t counter : {17 * kMs, std::int64_t{123456789012345}}) {
        Harness h;
        h.fake.counter = counter;
        EXPECT_TRUE(h.Idle()) << counter;
        EXPECT_TRUE(h.fake.sleeps.empty());
        EXPECT_EQ(h.fake.frequencyQueries, 1);
        EXPECT_EQ(h.fake.counterQueries, 1);
    }
}

// Elapsed times set exactly through LastTime with a reading of 0 (counter 0): elapsed = -LastTime.
TEST(FrameClock, ThresholdsAreInclusiveAndPickThePath) {
    struct Case {
        long double elapsed;
        bool frame;
        int sleep; // -1: none
    };
    const Case cases[] = {
        {kFramePeriod, true, -1},
        {kFramePeriod + 1.0L, true, -1},
        {std::nextafter(kFramePeriod, 0.0L), false, 0},
        {1.0L / 60.0L, false, 0}, // 1/60 s is a few picoseconds short of the period
        {0.012L, false, 0},
        {kShortWait, false, 0},
        {std::nextafter(kShortWait, 0.0L), false, 1},
        {0.0L, false, 1},
        {-0.001L, false, 1},
        {-5.0L, false, 1},
    };
    for (const Case& c : cases) {
        Harness h;
        h.clock.LastTime = -c.elapsed;
        const bool ran = h.Idle();
        EXPECT_EQ(ran, c.frame) << static_cast<double>(c.elapsed);
        if (c.sleep < 0) {
            EXPECT_TRUE(h.fake.sleeps.empty()) << static_cast<double>(c.elapsed);
            EXPECT_EQ(h.clock.LastTime, 0.0L);
        } else {
            ASSERT_EQ(h.fake.sleeps.size(), 1u) << static_cast<double>(c.elapsed);
            EXPECT_EQ(h.fake.sleeps[0], static_cast<std::uint32_t>(c.sleep)) << static_cast<double>(c.elapsed);
            EXPECT_EQ(h.clock.LastTime, -c.elapsed); // unchanged
        }
    }
}

TEST(FrameClock, FieldsHoldTheReadingAndLastTimeTheOneFromBeforeTheFrame) {
    Harness h;
    h.fake.frequency = 3'000'000;
    h.fake.counter = 10'000'000; // 3.333... s
    h.frameCost = 0.005;         // the frame itself moves the counter on
    ASSERT_TRUE(h.Idle());
    const long double reading = 10'000'000.0L / 3'000'000.0L;
    EXPECT_EQ(h.clock.Freq, 3'000'000);
    EXPECT_EQ(h.clock.Counter, 10'000'000);
    EXPECT_EQ(h.clock.NowTime, reading);
    EXPECT_EQ(h.clock.LastTime, reading);
}

// Calls about every millisecond (1/1024 s, so that every reading is exact): frames come at the
// first call at or past one period after the previous frame's reading, the calls before sleeping
// 1 ms below 8 ms and only yielding from 8 ms.
TEST(FrameClock, NormalPaceSleepsThenYieldsThenRuns) {
    Harness h;
    h.fake.frequency = 1 << 20;
    const std::int64_t tick = 1 << 10;
    h.fake.counter = std::int64_t{1} << 20;
    ASSERT_TRUE(h.Idle());
    std::vector<int> frameCalls;
    std::vector<std::uint32_t> sleepsBeforeSecondFrame;
    for (int call = 1; call <= 40; ++call) {
        h.fake.counter += tick;
        if (h.Idle()) frameCalls.push_back(call);
        if (frameCalls.empty()) sleepsBeforeSecondFrame = h.fake.sleeps;
    }
    // 17/1024 s is still short of the period, 18/1024 s is past it.
    EXPECT_EQ(frameCalls, (std::vector<int>{18, 36}));
    std::vector<std::uint32_t> expected(8, 1);            // 1/1024 .. 8/1024 s: below 8 ms
    expected.insert(expected.end(), 9, std::uint32_t{0}); // 9/1024 .. 17/1024 s
    EXPECT_EQ(sleepsBeforeSecondFrame, expected);
}

// A slow frame or a long stall is followed by exactly one frame, then the normal pace resumes
// from that frame's reading: no catch-up.
TEST(FrameClock, NoCatchUpAfterSlowFrameOrStall) {
    for (double gap : {0.050, 3.0, 3600.0}) { // a 50 ms frame, stalls of 3 s and of an hour
        Harness h;
        h.fake.counter = 1000 * kMs;
        h.frameCost = gap;
        ASSERT_TRUE(h.Idle());
        h.frameCost = 0.0;
        ASSERT_TRUE(h.Idle()) << gap; // the very next call runs the next frame
        const long double resumed = h.clock.LastTime;
        EXPECT_EQ(resumed, static_cast<long double>(h.fake.counter) / 1e9L);
        int frames = 0;
        int nextFrameAtMs = 0;
        for (int ms = 1; ms <= 20; ++ms) { // then one frame per period, from that frame's reading
            h.fake.counter += kMs;
            if (h.Idle()) {
                ++frames;
                if (nextFrameAtMs == 0) nextFrameAtMs = ms;
            }
        }
        EXPECT_EQ(frames, 1) << gap;
        EXPECT_EQ(nextFrameAtMs, 17) << gap;
        EXPECT_EQ(h.frames, 3) << gap;
    }
}

TEST(FrameClock, SlowFramesRunBackToBackWithoutSkipping) {
    Harness h;
    h.frameCost = 0.050; // every frame takes 50 ms: each following call runs one frame
    h.fake.counter = 1000 * kMs;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(h.Idle()) << i;
    EXPECT_EQ(h.frames, 5);
    EXPECT_TRUE(h.fake.sleeps.empty());
}

// A counter without a usable frequency: no division, no frame, a 1 ms sleep.
TEST(FrameClock, NonPositiveFrequencyRunsNoFrameAndSleeps) {
    for (std::int64_t frequency : {std::int64_t{0}, std::int64_t{-1000}}) {
        Harness h;
        h.fake.frequency = frequency;
        h.fake.counter = 5000 * kMs;
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(h.Idle());
        EXPECT_EQ(h.fake.sleeps, (std::vector<std::uint32_t>{1, 1, 1}));
        EXPECT_EQ(h.clock.NowTime, 0.0L);
        // Once the counter works again the clock runs at once.
        h.fake.frequency = 1'000'000'000;
        EXPECT_TRUE(h.Idle());
        // And a frequency lost mid-run stops frames without skipping into one.
        h.clock.LastTime = h.clock.NowTime - 0.010L;
        h.fake.frequency = 0;
        h.fake.counter += 100 * kMs;
        EXPECT_FALSE(h.Idle());
    }
}

} // namespace
