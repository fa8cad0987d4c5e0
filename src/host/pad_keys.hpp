#pragma once
// Gamepads: what a pad holds, as each platform reads it, and the game's keys it stands for. Every
// platform maps its pads through PadKeys, so a pad plays the same on every host, and what it holds
// reaches the game as the same five keys as the keyboard's (movies and replays do not change).
#include "game/keys.hpp"

namespace kelvane {

// One pad, in the layout of the common modern controller: the D-pad, the left stick and the two
// face buttons the game uses (south: the bottom one; west: the left one).
struct PadState {
    bool dpadLeft = false;
    bool dpadRight = false;
    bool dpadDown = false;
    float stickX = 0.0f; // -1 (full left) .. 1 (full right)
    float stickY = 0.0f; // -1 (full up) .. 1 (full down)
    bool south = false;
    bool west = false;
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

} // namespace kelvane
