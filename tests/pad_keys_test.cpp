// A pad's state to the game's five keys: the same table on every host.
#include <gtest/gtest.h>

#include "host/pad_keys.hpp"

using namespace kelvane;

namespace {

PadState Stick(float x, float y) {
    PadState pad;
    pad.stickX = x;
    pad.stickY = y;
    return pad;
}

PadState Dpad(bool left, bool right, bool down) {
    PadState pad;
    pad.dpadLeft = left;
    pad.dpadRight = right;
    pad.dpadDown = down;
    return pad;
}

PadState Buttons(bool south, bool west) {
    PadState pad;
    pad.south = south;
    pad.west = west;
    return pad;
}

} // namespace

TEST(PadKeys, TheDpadTheStickPastHalfItsTravelAndTwoFaceButtons) {
    struct Case {
        const char* what;
        PadState pad;
        Keys keys; // Left, Right, Down, Z, X
    } cases[] = {
        {"at rest", PadState{}, Keys{}},
        {"D-pad left", Dpad(true, false, false), Keys{true, false, false, false, false}},
        {"D-pad right and down", Dpad(false, true, true), Keys{false, true, true, false, false}},
        {"D-pad left and right together", Dpad(true, true, false), Keys{true, true, false, false, false}},
        {"stick a little left", Stick(-0.49f, 0.0f), Keys{}},
        {"stick half left", Stick(-0.5f, 0.0f), Keys{true, false, false, false, false}},
        {"stick full right", Stick(1.0f, 0.0f), Keys{false, true, false, false, false}},
        {"stick a little down", Stick(0.0f, 0.49f), Keys{}},
        {"stick half down", Stick(0.0f, 0.5f), Keys{false, false, true, false, false}},
        {"stick full up: no key", Stick(0.0f, -1.0f), Keys{}},
        {"stick down-right", Stick(0.7f, 0.7f), Keys{false, true, true, false, false}},
        {"stick up-left, diagonally", Stick(-0.7f, -0.7f), Keys{true, false, false, false, false}},
        {"south: jump", Buttons(true, false), Keys{false, false, false, true, false}},
        {"west: fire", Buttons(false, true), Keys{false, false, false, false, true}},
        {"both face buttons", Buttons(true, true), Keys{false, false, false, true, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(PadKeys(c.pad), c.keys) << c.what;
}

TEST(PadKeys, KeyboardAndPadsTogetherHoldWhatEitherHolds) {
    const Keys keyboard{true, false, false, false, true};
    const Keys pad{false, false, true, true, true};
    EXPECT_EQ(HeldByEither(keyboard, pad), (Keys{true, false, true, true, true}));
    EXPECT_EQ(HeldByEither(Keys{}, Keys{}), Keys{});
    EXPECT_EQ(HeldByEither(keyboard, Keys{}), keyboard);
}
