/*
 * Splits an idle call in two: a decision that touches only the clock's own fields, then the one
 * frame or sleep that carries it out.
 */
#include "host/frame_clock.hpp"

namespace kelvane {

IdleAction FrameClock::Decide(std::int64_t counter, std::int64_t frequency) noexcept {
    Freq = frequency;
    Counter = counter;
    if (Freq <= 0) return IdleAction::Sleep;
    NowTime = static_cast<long double>(Counter) / static_cast<long double>(Freq);
    const long double elapsed = NowTime - LastTime;
    if (elapsed >= kFramePeriod) {
        // Stored before Idle calls renderFrame, so a frame's own running time counts toward the
        // next period: after a 10 ms frame about 6.7 ms remain.
        LastTime = NowTime;
        return IdleAction::RunFrame;
    }
    return elapsed >= kShortWait ? IdleAction::Yield : IdleAction::Sleep;
}

void FrameClock::Idle(ClockPlatform& platform, const std::function<void()>& renderFrame) {
    const std::int64_t frequency = platform.QueryFrequency();
    const std::int64_t counter = platform.QueryCounter();
    switch (Decide(counter, frequency)) {
    case IdleAction::RunFrame: renderFrame(); break;
    case IdleAction::Yield: platform.Sleep(0); break;
    case IdleAction::Sleep: platform.Sleep(1); break;
    }
}

} // namespace kelvane
