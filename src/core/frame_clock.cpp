/*
 * Does one pass of a polling loop: renders once a full period has elapsed, otherwise sleeps, with
 * 0 when the frame is near.
 */
#include "frame_clock.hpp"

namespace kelvane {

void FrameClock::Idle(ClockPlatform& platform, const std::function<void()>& renderFrame, bool& done) {
    Freq = platform.QueryFrequency();
    Counter = platform.QueryCounter();
    if (Freq > 0) NowTime = static_cast<long double>(Counter) / static_cast<long double>(Freq);
    const long double elapsed = NowTime - LastTime;
    if (Freq > 0 && elapsed >= kFramePeriod) {
        renderFrame();
        // NowTime was read before rendering, so the render's own duration counts towards the next
        // period.
        LastTime = NowTime;
    } else if (Freq > 0 && elapsed >= kShortWait) {
        platform.Sleep(0);
    } else {
        platform.Sleep(1);
    }
    done = false;
}

} // namespace kelvane
