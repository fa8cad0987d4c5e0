// A pad's state to the game's five keys: the same table on every host.
#include <gtest/gtest.h>

#include <cmath>

#include "host/pad_keys.hpp"

using namespace kelvane;

namespace {

// Only the stick is set; the D-pad and buttons keep PadState's defaults, which the table below
// expects to hold no key.
PadState Stick(float x, float y) {
    PadState pad;
    pad.stickX = x;
    pad.stickY = y;
    return pad;
}

// There is no parameter for up, as the game has no key for it.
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

// Negative x is left and positive y is down. The axes are judged apart, so a diagonal can hold two
// keys: (0.7, 0.7) gives Right and Down, while (-0.7, -0.7) gives Left alone because up has no
// key.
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

// Half the stick's travel is an arrow, on each axis and each way that has one; the nearest value
// short of half is none, the nearest past it is still one. Up has no key.
TEST(PadKeys, TheStickCountsFromExactlyHalfItsTravel) {
    // 0.5 is exact in a float, and nextafter gives the floats directly beside it, about 0.49999997
    // and 0.50000006. A threshold moved by a single step, or a > in place of >=, would fail here.
    const float half = 0.5f, inside = std::nextafter(0.5f, 0.0f), past = std::nextafter(0.5f, 1.0f);
    const Keys left{.Left = true}, right{.Right = true}, down{.Down = true}, none{};
    struct Case {
        float x, y;
        Keys keys;
    } cases[] = {
        {half, 0, right},        {inside, 0, none},
        {past, 0, right},        {-half, 0, left},
        {-inside, 0, none},      {-past, 0, left},
        {0, half, down},         {0, inside, none},
        {0, past, down},         {0, -half, none},
        {0, -past, none},        {0, -1, none},
        {-inside, inside, none}, {half, half, Keys{false, true, true, false, false}},
        {-half, -half, left},
    };
    // Half counts as held on both sides of zero: -0.5 gives Left, but the neighbour nearer to zero
    // gives no key.
    for (const Case& c : cases) EXPECT_EQ(PadKeys(Stick(c.x, c.y)), c.keys) << "stick at " << c.x << ", " << c.y;
}

TEST(PadKeys, EachDpadArrowAndButtonAloneAndTogetherWithTheStick) {
    // Naming the one key expected leaves the others false, so an arrow that also set a second key
    // would fail.
    EXPECT_EQ(PadKeys(Dpad(false, true, false)), (Keys{.Right = true}));
    EXPECT_EQ(PadKeys(Dpad(false, false, true)), (Keys{.Down = true}));
    // The D-pad and the stick held either way together: each gives its own key.
    PadState both = Dpad(true, false, false);
    // The D-pad holds left while the stick is fully right. The two are added together, neither
    // overrides the other, and both arrows come out held.
    both.stickX = 1.0f;
    EXPECT_EQ(PadKeys(both), (Keys{.Left = true, .Right = true}));
    both = Dpad(false, false, true);
    // A stick pushed up gives no key and does not cancel the D-pad's down either.
    both.stickY = -1.0f;
    EXPECT_EQ(PadKeys(both), (Keys{.Down = true}));
}

TEST(PadKeys, KeyboardAndPadsTogetherHoldWhatEitherHolds) {
    const Keys keyboard{true, false, false, false, true};
    const Keys pad{false, false, true, true, true};
    // Each key is held if either side holds it: Left comes from the keyboard alone, Down and Z
    // from the pad alone, and X, held on both, is simply held.
    EXPECT_EQ(HeldByEither(keyboard, pad), (Keys{true, false, true, true, true}));
    EXPECT_EQ(HeldByEither(Keys{}, Keys{}), Keys{});
    // A side with nothing held leaves the other's keys as they were.
    EXPECT_EQ(HeldByEither(keyboard, Keys{}), keyboard);
}
