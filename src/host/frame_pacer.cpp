/*
 * Decides from the previous state and one timestamp whether a frame runs, and returns the state
 * the caller must pass in next time.
 */
#include "host/frame_pacer.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

PaceDecision DecidePace(const PacerState& state, double nowMs) noexcept {
    if (!std::isfinite(nowMs)) return {false, state};
    PaceDecision d;
    d.next = state;
    d.next.lastMs = nowMs;
    d.next.gapMs = nowMs - state.lastMs;
    if (!state.started || nowMs < state.lastMs || nowMs - state.dueMs > kPacerPeriodMs) {
        d.runFrame = true;
        d.next.started = true;
        d.next.dueMs = nowMs + kPacerPeriodMs;
        d.next.gapMs = 0.0; // the refresh is measured anew
        return d;
    }
    const double refresh = std::max(d.next.gapMs, state.gapMs);
    // At 144 Hz a refresh is about 6.94 ms, so a frame may run up to about 3.47 ms early.
    const double tolerance = std::min(refresh / 2.0, kPacerPeriodMs / 2.0);
    if (nowMs >= state.dueMs - tolerance) {
        d.runFrame = true;
        d.next.dueMs = state.dueMs + kPacerPeriodMs;
    }
    return d;
}

} // namespace kelvane
