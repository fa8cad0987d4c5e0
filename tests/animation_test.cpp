// The hero's animation sets, their timing, and the shooting pose.
#include <gtest/gtest.h>

#include "game_fixture.hpp"

namespace kelvane::testing {
namespace {

struct Span {
    int firstCall, lastCall, frame;
    friend void PrintTo(const Span& s, std::ostream* os) {
        *os << "calls " << s.firstCall << ".." << s.lastCall << " show frame " << s.frame;
    }
};

// One frame's share of the hero's animation: the tick, then the drawing.
void Frame(Vantor& hero, Bitmap& back) {
    hero.TickAnimation();
    hero.Draw(back, 0, 0);
}

class AnimationTiming : public ::testing::TestWithParam<std::pair<HeroState, std::vector<Span>>> {};

TEST_P(AnimationTiming, EachFrameShowsForItsTicks) {
    SheetedHero s;
    Vantor& hero = s.hero;
    Bitmap back(256, 224);
    hero.SetAnim(GetParam().first);
    int call = 0;
    for (const Span& span : GetParam().second) {
        for (; call < span.lastCall; ++call) {
            Frame(hero, back);
            ASSERT_EQ(hero.CurrentFrame(), span.frame) << "call " << call + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, AnimationTiming,
    ::testing::Values(
        std::make_pair(Stand,
                       std::vector<Span>{{1, 180, 11}, {181, 191, 12}, {192, 371, 11}, {372, 382, 12}, {383, 400, 11}}),
        std::make_pair(
            Walk, std::vector<Span>{{1, 10, 13}, {11, 21, 14}, {22, 32, 15}, {33, 43, 14}, {44, 53, 13}, {54, 64, 14}}),
        std::make_pair(Air, std::vector<Span>{{1, 500, 6}}), std::make_pair(Slide, std::vector<Span>{{1, 500, 10}})),
    [](const ::testing::TestParamInfo<AnimationTiming::ParamType>& p) { return Name(p.param.first); });

TEST(SetAnim, RestartsTheSetAndIgnoresUnknownSets) {
    SheetedHero s;
    Vantor& hero = s.hero;
    Bitmap back(256, 224);
    hero.SetAnim(Walk);
    for (int i = 0; i < 15; ++i) Frame(hero, back);
    ASSERT_EQ(hero.AnimIndex, 1);
    const auto frames = hero.AnimFrames;
    const auto ticks = hero.AnimTicks;
    const int index = hero.AnimIndex, counter = hero.AnimCounter;
    hero.SetAnim(static_cast<HeroState>(4));
    hero.SetAnim(static_cast<HeroState>(255));
    EXPECT_EQ(hero.AnimFrames, frames);
    EXPECT_EQ(hero.AnimTicks, ticks);
    EXPECT_EQ(hero.AnimIndex, index);
    EXPECT_EQ(hero.AnimCounter, counter);
    hero.SetAnim(Walk);
    EXPECT_EQ(hero.AnimIndex, 0);
    EXPECT_EQ(hero.AnimCounter, 0);
    // Stand writes only its own entries; the walk's leftovers stay but are never reached.
    hero.SetAnim(Stand);
    EXPECT_EQ(hero.AnimFrames[2], 15);
    EXPECT_EQ(hero.AnimFrames[3], 14);
    EXPECT_EQ(hero.AnimTicks[3], 10);
    EXPECT_EQ(hero.AnimTicks[4], -1);
    for (int i = 0; i < 1000; ++i) {
        Frame(hero, back);
        ASSERT_LE(hero.AnimIndex, 1);
    }
}

// Where the hero's frame lands: the generated sheet marks frame n with an 8x8 square at (12, 12)
// of its cell, so the square's left column on screen tells the block's position and mirroring.
int SquareLeft(const Bitmap& b, int frame, int row) {
    for (int x = 0; x < b.width(); ++x)
        if (b.pixel(x, row) == FrameColour(frame)) return x;
    return -1;
}

TEST(ShootingPose, StandingShiftsFourPixelsTheWayHeFacesAndShowsFramePlusTen) {
    struct Case {
        HeroState state;
        Facing direction;
        std::int32_t shootTimer;
        int frame;      // frame shown
        int squareLeft; // screen column of the square's leftmost pixel
    };
    // X 150, CamX 38: the block's destination x is 112 + shift. Unmirrored, the square sits at
    // dest + 12; mirrored, sheet columns 12..19 land in dest + 32 - 19 .. dest + 32 - 12.
    const Case cases[] = {
        {Stand, Right, 5, 21, 116 + 12}, {Stand, Left, 5, 21, 108 + 13}, {Stand, Right, 1, 21, 116 + 12},
        {Stand, Right, 0, 11, 112 + 12}, {Walk, Right, 5, 23, 112 + 12}, {Air, Left, 5, 16, 112 + 13},
        {Slide, Right, 5, 20, 112 + 12}, {Stand, Left, 0, 11, 112 + 13},
    };
    for (const Case& c : cases) {
        SheetedHero s;
        Vantor& hero = s.hero;
        hero.SetAnim(c.state);
        hero.State = c.state;
        hero.Direction = c.direction;
        hero.ShootTimer = c.shootTimer;
        hero.SetPX(150.0f);
        hero.SetPY(40.0f);
        Bitmap back(256, 224);
        back.fill(kBlack);
        hero.TickAnimation();
        hero.Draw(back, 38, 0);
        EXPECT_EQ(hero.CurrentFrame(), c.frame);
        EXPECT_EQ(SquareLeft(back, c.frame, 40 + 12), c.squareLeft)
            << Name(c.state) << (c.direction == Right ? " right" : " left") << " timer " << c.shootTimer;
    }
}

} // namespace
} // namespace kelvane::testing
