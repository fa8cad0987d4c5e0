#pragma once
// The frame clock: decides, at every idle call of the window's message loop, whether a frame runs
// now or the loop sleeps a little. It paces the game at 60 frames a second from a high-resolution
// counter. The counter, its frequency and the sleep come from the platform shell through
// ClockPlatform, so the clock itself holds no platform code and tests can drive it with a fake.
#include <cstdint>
#include <functional>

namespace kelvane {

class ClockPlatform {
public:
    virtual ~ClockPlatform() = default;
    // Counts per second of the counter.
    virtual std::int64_t QueryFrequency() = 0;
    // The counter's current value.
    virtual std::int64_t QueryCounter() = 0;
    // Sleep(0) only yields the processor; Sleep(1) sleeps about a millisecond.
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// A frame runs once at least this much time has passed since the reading that started the
// previous frame: a few picoseconds more than 1/60 s.
inline constexpr long double kFramePeriod = 0.01666666667L;
// Below this much time since the last frame the clock sleeps 1 ms; from it up to the frame
// period it only yields.
inline constexpr long double kShortWait = 0.008L;

// What one idle call does.
enum class IdleAction {
    RunFrame, // a frame is due: run it now
    Yield,    // Sleep(0)
    Sleep,    // Sleep(1)
};

class FrameClock {
public:
    // One idle call:
    //   1. Freq := the counter frequency, then Counter := the counter value;
    //   2. NowTime := Counter / Freq, in long double;
    //   3. elapsed := NowTime - LastTime;
    //   4. elapsed >= kFramePeriod: renderFrame(), then LastTime := NowTime (the reading taken
    //      before the frame ran);
    //   5. otherwise elapsed >= kShortWait: Sleep(0);
    //   6. otherwise (negative elapsed included): Sleep(1).
    // The caller calls again as soon as its event queue is empty. At most one frame runs per call
    // and lost time is never made up: after a slow frame or a stall the next call runs one frame
    // and the pace resumes from that frame's reading.
    void Idle(ClockPlatform& platform, const std::function<void()>& renderFrame);

    // The clock's fields; all start at 0.
    long double NowTime = 0.0L;  // seconds, read at the start of every idle call
    long double LastTime = 0.0L; // NowTime of the call that last ran a frame
    std::int64_t Freq = 0;
    std::int64_t Counter = 0;

private:
    // Steps 2 to 6: the decision for one reading of the counter. On RunFrame, LastTime already
    // holds this reading.
    //
    // A frequency of 0 or less means the counter cannot measure time. The clock then does not
    // divide: NowTime keeps its previous value, so no time passes for the clock, no frame runs
    // and every call sleeps 1 ms (the window stays responsive and can be closed). Every system
    // the game targets reports a positive frequency.
    IdleAction Decide(std::int64_t counter, std::int64_t frequency) noexcept;
};

} // namespace kelvane
