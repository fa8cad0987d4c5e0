/*
 * Maps a pad's state to the game's five keys and ORs two key sets key by key.
 */
#include "host/pad_keys.hpp"

namespace kelvane {

Keys PadKeys(const PadState& pad) noexcept {
    Keys keys;
    // The comparison includes the edge: a stickX of exactly -0.5 already holds Left.
    keys.Left = pad.dpadLeft || pad.stickX <= -kStickDeadZone;
    keys.Right = pad.dpadRight || pad.stickX >= kStickDeadZone;
    keys.Down = pad.dpadDown || pad.stickY >= kStickDeadZone;
    keys.Z = pad.south;
    keys.X = pad.west;
    return keys;
}

Keys HeldByEither(const Keys& a, const Keys& b) noexcept {
    return Keys{a.Left || b.Left, a.Right || b.Right, a.Down || b.Down, a.Z || b.Z, a.X || b.X};
}

} // namespace kelvane
