/*
 * Maps one pad's state separately to game keys and to menu buttons, and merges two such sets by
 * OR, keeping nothing between calls.
 */
#include "host/pad_keys.hpp"

namespace kelvane {

Keys PadKeys(const PadState& pad) noexcept {
    Keys keys;
    // The limit itself counts: -0.5 holds Left, -0.49 does not.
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

PadMenuButtons MenuButtonsOf(const PadState& pad) noexcept {
    return PadMenuButtons{pad.dpadUp, pad.dpadDown, pad.south, pad.east, pad.start};
}

PadMenuButtons HeldByEither(const PadMenuButtons& a, const PadMenuButtons& b) noexcept {
    // Filled by position, in the order PadMenuButtons declares its members: all are bool, so a
    // swapped pair would still compile.
    return PadMenuButtons{a.up || b.up, a.down || b.down, a.choose || b.choose, a.close || b.close,
                          a.toggle || b.toggle};
}

} // namespace kelvane
