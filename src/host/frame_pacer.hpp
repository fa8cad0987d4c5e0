#pragma once
// Frame pacing for a host that calls the game back once per display refresh and cannot block
// (a browser's animation frames): at every callback, whether a frame runs. It keeps the game at
// 60 frames a second of wall time on any display from 60 Hz up, whatever its refresh rate.
//
// The rule, at a callback with timestamp `now` (milliseconds, any origin):
//   - The first callback runs a frame, and the next one is due one frame period later.
//   - A callback at or after (due - tolerance) runs one frame, and the next is due one frame
//     period after this one was due: frames keep to a fixed 60 Hz schedule, so a display whose
//     refresh is not a multiple of 60 Hz (75, 144, 165 Hz) still gets 60 frames a second, each
//     on a refresh near its due time. The tolerance is half a refresh, at most half a frame
//     period; a refresh is taken as the longer of the last two intervals between callbacks, so
//     that one short interval (after a late callback) does not shrink it; a restart measures
//     it anew from the next interval. The threshold thus
//     lies midway between two refreshes, as far as can be from both: jitter and coarse
//     timestamps never move a frame to another refresh on a display at a multiple of 60 Hz,
//     and a refresh that comes a hair before its frame is due still runs it, so a 60 Hz
//     display runs a frame on every refresh and never drops to 30.
//   - An earlier callback runs no frame.
//   - A callback more than one frame period past due (after a stall, or after a hidden tab
//     got no callbacks) runs one frame and restarts the schedule from itself: lost time is never
//     made up. So does a timestamp earlier than the previous callback's.
// At most one frame runs per callback; a display slower than 60 Hz runs one frame on every
// refresh. A timestamp that is not a finite number changes nothing and runs no frame.
#include "host/frame_clock.hpp"

namespace kelvane {

// The frame period in milliseconds: the frame clock's period.
inline constexpr double kPacerPeriodMs = static_cast<double>(kFramePeriod * 1000.0L);

// What the pacer remembers between callbacks; a default value is a pacer that has seen none.
struct PacerState {
    bool started = false; // a callback has run a frame
    double dueMs = 0.0;   // when the next frame is due
    double lastMs = 0.0;  // the previous callback's timestamp
    double gapMs = 0.0;   // the interval between the previous callback and the one before it (0: none)
    friend bool operator==(const PacerState&, const PacerState&) = default;
};

struct PaceDecision {
    bool runFrame = false;
    PacerState next; // the state for the next callback
};

// The decision for one callback at `nowMs`; a pure function of its arguments.
PaceDecision DecidePace(const PacerState& state, double nowMs) noexcept;

} // namespace kelvane
