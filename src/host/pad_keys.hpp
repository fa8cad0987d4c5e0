#pragma once
// Gamepads: what a pad holds, as each platform reads it, and the game's keys it stands for. Every
// platform maps its pads through PadKeys, so a pad plays the same on every host, and what it holds
// reaches the game as the same five keys as the keyboard's (movies and replays do not change).
#include "game/keys.hpp"

namespace kelvane {

// One pad, in the layout of the common modern controller: the D-pad, the left stick, the face
// buttons the game and its menu use (south: the bottom one; west: the left one; east: the right
// one) and Start.
struct PadState {
    bool dpadLeft = false;
    bool dpadRight = false;
    bool dpadDown = false;
    bool dpadUp = false;
    float stickX = 0.0f; // -1 (full left) .. 1 (full right)
    float stickY = 0.0f; // -1 (full up) .. 1 (full down)
    bool south = false;
    bool west = false;
    bool east = false;
    bool start = false;
};

// How far the stick must be pushed along an axis, of its whole travel, before it counts as an
// arrow: half, so that a stick at rest or pushed diagonally up never walks or slides by itself.
inline constexpr float kStickDeadZone = 0.5f;

// The game's keys the pad holds: the D-pad or the stick past the dead zone for Left, Right and
// Down; south for Z (jump), west for X (fire). Left and Right both held stay both held, as on the
// keyboard.
Keys PadKeys(const PadState& pad) noexcept;

// A key held by either source: the keyboard and any number of pads together.
Keys HeldByEither(const Keys& a, const Keys& b) noexcept;

// The stage menu's buttons a pad holds: the D-pad's up and down choose, south plays, east closes,
// Start opens or closes the menu. (The stick does not move the menu: a stick left a little off its
// rest would run down the list.)
struct PadMenuButtons {
    bool up = false;
    bool down = false;
    bool choose = false;
    bool close = false;
    bool toggle = false;
    friend bool operator==(const PadMenuButtons&, const PadMenuButtons&) = default;
};
PadMenuButtons MenuButtonsOf(const PadState& pad) noexcept;
// A button held on either of two pads.
PadMenuButtons HeldByEither(const PadMenuButtons& a, const PadMenuButtons& b) noexcept;

} // namespace kelvane
