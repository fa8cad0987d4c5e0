// The pacer of hosts driven by display refreshes, on made-up callback timestamps: displays from
// 60 to 360 Hz with jitter and coarse timestamps, stalls and hidden tabs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/frame_pacer.hpp"

namespace {

using kelvane::DecidePace;
using kelvane::kPacerPeriodMs;
using kelvane::PacerState;

// Deterministic noise in [-1, 1], the same on every standard library.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : s_(seed * 2654435761u + 1u) {}
    double Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<double>(s_) / 2147483647.5 - 1.0;
    }

private:
    std::uint32_t s_;
};

struct Display {
    double hz;
    double jitterMs = 0.0; // each timestamp off by up to this much either way
    double grainMs = 0.0;  // timestamps rounded down to a multiple of this (0: exact)
};

// The callback timestamps of `seconds` of refreshes, from `startMs`: never decreasing, as a
// browser gives them.
void AddRefreshes(std::vector<double>& out, const Display& d, double startMs, double seconds, Noise& noise) {
    const double interval = 1000.0 / d.hz;
    const auto count = static_cast<int>(seconds * d.hz);
    for (int k = 0; k < count; ++k) {
        double t = startMs + k * interval + d.jitterMs * noise.Next();
        if (d.grainMs > 0.0) t = std::floor(t / d.grainMs) * d.grainMs;
        if (!out.empty() && t < out.back()) t = out.back();
        out.push_back(t);
    }
}

// Which callbacks ran a frame.
struct Paced {
    std::vector<int> frameCallbacks; // indices into the timestamps
    std::vector<double> frameTimes;
};

Paced Pace(const std::vector<double>& timestamps) {
    Paced run;
    PacerState state;
    for (std::size_t i = 0; i < timestamps.size(); ++i) {
        const auto d = DecidePace(state, timestamps[i]);
        state = d.next;
        if (d.runFrame) {
            run.frameCallbacks.push_back(static_cast<int>(i));
            run.frameTimes.push_back(timestamps[i]);
        }
    }
    return run;
}

std::string Describe(const Display& d) {
    return std::to_string(d.hz) + " Hz, jitter " + std::to_string(d.jitterMs) + " ms, grain " +
           std::to_string(d.grainMs) + " ms";
}

// 60.0 frames a second of wall time within 0.5 %, and steadily: every whole second of the run
// holds 59 to 61 frames (no bursts, no gaps).
TEST(FramePacer, SixtyFramesASecondAtEveryRefreshRate) {
    const double rates[] = {60, 75, 90, 100, 120, 144, 165, 240, 360};
    const Display conditions[] = {{0, 0.0, 0.0}, {0, 0.3, 0.1}, {0, 0.5, 1.0}, {0, 1.0, 0.1}};
    std::uint32_t seed = 1;
    for (double hz : rates) {
        for (Display d : conditions) {
            d.hz = hz;
            if (hz >= 240 && d.jitterMs > 0.5) continue; // more jitter than a quarter refresh
            Noise noise(seed++);
            std::vector<double> ts;
            AddRefreshes(ts, d, 5000.0, 60.0, noise);
            const Paced run = Pace(ts);
            const double seconds = (ts.back() - ts.front()) / 1000.0;
            const double rate = static_cast<double>(run.frameTimes.size() - 1) / seconds;
            EXPECT_NEAR(rate, 60.0, 0.3) << Describe(d);
            std::size_t last = 0;
            for (std::size_t first = 0; first < run.frameTimes.size(); ++first) {
                const double end = run.frameTimes[first] + 1000.0;
                if (end > ts.back()) break;
                while (last < run.frameTimes.size() && run.frameTimes[last] < end) ++last;
                const auto inSecond = static_cast<int>(last - first);
                ASSERT_GE(inSecond, 59) << Describe(d) << ", the second from " << run.frameTimes[first];
                ASSERT_LE(inSecond, 61) << Describe(d) << ", the second from " << run.frameTimes[first];
            }
        }
    }
}

// On a 60 Hz display every refresh runs a frame, also when it comes a hair before the frame is
// due (the classic fall to 30 frames a second); so does every refresh of a slightly slower
// display.
TEST(FramePacer, SixtyHertzRunsAFrameOnEveryRefresh) {
    const Display displays[] = {
        {60.0},           {60.0, 2.0, 0.0}, {60.0, 0.0, 0.1}, {60.0, 0.0, 1.0},
        {60.0, 0.5, 1.0}, {60.0, 3.0, 0.1}, {59.94},          {59.94, 1.0, 1.0},
    };
    std::uint32_t seed = 100;
    for (const Display& d : displays) {
        Noise noise(seed++);
        std::vector<double> ts;
        AddRefreshes(ts, d, 777.7, 30.0, noise);
        const Paced run = Pace(ts);
        EXPECT_EQ(run.frameCallbacks.size(), ts.size()) << Describe(d);
    }
    // Refreshes 16.6, 16.7 and 16.7 ms apart in turn (60 Hz with timestamps in tenths of a
    // millisecond): some a little short of the frame period, some just past it.
    std::vector<double> ts{0.0};
    for (int k = 1; k < 600; ++k) ts.push_back(ts.back() + (k % 3 == 0 ? 16.6 : 16.7));
    EXPECT_EQ(Pace(ts).frameCallbacks.size(), ts.size());
    // One refresh 6 ms late, its frame too; the one after comes only 10.7 ms later, and runs
    // the next frame.
    ts.clear();
    for (int k = 0; k < 600; ++k) ts.push_back(k * 1000.0 / 60.0 + (k == 300 ? 6.0 : 0.0));
    EXPECT_EQ(Pace(ts).frameCallbacks.size(), ts.size());
}

// On a display at a whole multiple of 60 Hz frames keep an even pace: exactly every second,
// fourth or sixth refresh.
TEST(FramePacer, MultiplesOfSixtyHertzRunEveryNthRefresh) {
    const struct {
        Display display;
        int every;
    } cases[] = {{{120.0, 0.5, 0.1}, 2}, {{120.0, 0.0, 1.0}, 2}, {{240.0, 0.4, 0.1}, 4}, {{360.0, 0.3, 0.1}, 6}};
    std::uint32_t seed = 200;
    for (const auto& c : cases) {
        Noise noise(seed++);
        std::vector<double> ts;
        AddRefreshes(ts, c.display, 12345.0, 20.0, noise);
        const Paced run = Pace(ts);
        ASSERT_GT(run.frameCallbacks.size(), 1u);
        for (std::size_t i = 1; i < run.frameCallbacks.size(); ++i)
            ASSERT_EQ(run.frameCallbacks[i] - run.frameCallbacks[i - 1], c.every)
                << Describe(c.display) << ", frame " << i;
    }
}

// A stall (no callback for a while) or a hidden tab (none for seconds): the first callback after
// it runs one frame, the next frame comes a whole period or so later, and the time lost is not
// made up: the frames are those of the time the game ran.
TEST(FramePacer, NoCatchUpAfterAStallOrAHiddenTab) {
    const struct {
        const char* what;
        Display display;
        double gapMs;
    } cases[] = {
        {"a 50 ms stall at 60 Hz", {60.0, 0.5, 0.1}, 50.0},
        {"a 250 ms stall at 144 Hz", {144.0, 0.5, 0.1}, 250.0},
        {"a tab hidden for 10 s at 60 Hz", {60.0, 0.0, 1.0}, 10000.0},
        {"a tab hidden for 3 minutes at 165 Hz", {165.0, 0.3, 0.1}, 180000.0},
    };
    std::uint32_t seed = 300;
    for (const auto& c : cases) {
        Noise noise(seed++);
        std::vector<double> ts;
        AddRefreshes(ts, c.display, 1000.0, 2.0, noise);
        const std::size_t before = ts.size();
        const double resume = ts.back() + c.gapMs;
        AddRefreshes(ts, c.display, resume, 2.0, noise);
        const Paced run = Pace(ts);

        std::size_t firstAfter = 0;
        while (run.frameCallbacks[firstAfter] < static_cast<int>(before)) ++firstAfter;
        EXPECT_EQ(run.frameCallbacks[firstAfter], static_cast<int>(before)) << c.what;
        ASSERT_LT(firstAfter + 1, run.frameTimes.size());
        EXPECT_GE(run.frameTimes[firstAfter + 1] - run.frameTimes[firstAfter], 0.75 * kPacerPeriodMs) << c.what;
        const auto after = static_cast<int>(run.frameTimes.size() - firstAfter);
        EXPECT_NEAR(after, 120, 2) << c.what;
        EXPECT_NEAR(static_cast<int>(run.frameTimes.size()), 240, 3) << c.what;
    }
}

TEST(FramePacer, FirstCallbackRunsAndOddTimestamps) {
    PacerState fresh;
    for (double t : {0.0, 16.0, -5.0, 1.0e9}) {
        const auto d = DecidePace(fresh, t);
        EXPECT_TRUE(d.runFrame) << t;
        EXPECT_EQ(d.next.dueMs, t + kPacerPeriodMs) << t;
    }
    PacerState running = DecidePace(fresh, 1000.0).next;
    running = DecidePace(running, 1000.0 + kPacerPeriodMs).next;
    // Not a number: nothing changes and no frame runs.
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const auto d = DecidePace(running, t);
        EXPECT_FALSE(d.runFrame);
        EXPECT_EQ(d.next, running);
    }
    // A timestamp before the previous one (a clock that was set back) restarts the schedule.
    const auto back = DecidePace(running, 500.0);
    EXPECT_TRUE(back.runFrame);
    EXPECT_EQ(back.next.dueMs, 500.0 + kPacerPeriodMs);
    // Two callbacks with the same timestamp run at most one frame between them.
    const auto once = DecidePace(running, running.dueMs);
    EXPECT_TRUE(once.runFrame);
    EXPECT_FALSE(DecidePace(once.next, running.dueMs).runFrame);
}

} // namespace
