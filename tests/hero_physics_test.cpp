// The hero's control and physics: jumps, falls, slides, walking and the camera that trails him.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_fixture.hpp"

namespace kelvane::testing {
namespace {

std::string Repeat(const std::string& keys, int n) { return n > 0 ? keys + "*" + std::to_string(n) + "\n" : ""; }

// The index of the first state from `from` on that equals `state`; 0 when there is none.
std::size_t FirstIndexOf(const std::vector<HeroState>& states, HeroState state, std::size_t from = 0) {
    for (std::size_t i = from; i < states.size(); ++i)
        if (states[i] == state) return i;
    return 0;
}

TEST(StartUp, HeroBeginsInTheAirAtRestAndLandsOnTheFloor) {
    auto game = MakeGame(FlatStage());
    const Vantor& p = game->Player();
    EXPECT_EQ(p.X, 112);
    EXPECT_EQ(p.Y, 50);
    EXPECT_EQ(p.PX, 112.0f);
    EXPECT_EQ(p.PY, 50.0f);
    EXPECT_EQ(p.State, Air);
    EXPECT_EQ(p.VSpeed, 0);
    EXPECT_EQ(p.AnimFrames[0], 6);
    EXPECT_EQ(p.Direction, Right);
    EXPECT_EQ(p.Width, 32);
    EXPECT_EQ(p.Height, 32);
    EXPECT_TRUE(game->Shots().empty());
    EXPECT_EQ(game->ShotCount(), 0u);
    Land(*game);
    EXPECT_EQ(p.State, Stand);
    EXPECT_EQ(p.Y, kFloorY);
    EXPECT_EQ(p.PY, static_cast<float>(kFloorY));
}

// The rise of a jump by the first frame in which Z is up (frame 1 always has Z down).
struct RiseCase {
    int zUpFrame;
    double rise;
    friend void PrintTo(const RiseCase& c, std::ostream* os) {
        *os << "Z up in frame " << c.zUpFrame << ", rise " << c.rise;
    }
};
class JumpHeight : public ::testing::TestWithParam<RiseCase> {};

TEST_P(JumpHeight, RiseDependsOnHowLongZIsHeld) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    const float start = game->Player().PY;
    float top = start;
    Play(*game, Repeat("Z", GetParam().zUpFrame - 1) + Repeat(".", 80),
         [&](long long, const Game& g) { top = std::min(top, g.Player().PY); });
    EXPECT_NEAR(start - top, GetParam().rise, 1e-3);
    EXPECT_EQ(game->Player().State, Stand);
    EXPECT_EQ(game->Player().Y, kFloorY);
}

INSTANTIATE_TEST_SUITE_P(Table, JumpHeight,
                         ::testing::Values(RiseCase{2, 9.8}, RiseCase{3, 13.4}, RiseCase{4, 16.8}, RiseCase{5, 20.0},
                                           RiseCase{6, 23.0}, RiseCase{7, 25.8}, RiseCase{8, 28.4}, RiseCase{9, 30.8},
                                           RiseCase{10, 33.0}, RiseCase{11, 35.0}, RiseCase{12, 36.8},
                                           RiseCase{13, 38.4}, RiseCase{14, 39.8}, RiseCase{15, 42.0},
                                           RiseCase{16, 42.0}, RiseCase{40, 42.0}),
                         [](const ::testing::TestParamInfo<RiseCase>& p) {
                             return "ZUpInFrame" + std::to_string(p.param.zUpFrame);
                         });

TEST(Jump, FullJumpPeaksInFrame20AndLandsInFrame43WithZHeldThroughout) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    std::vector<float> py;
    std::vector<HeroState> state;
    Play(*game, Repeat("Z", 60), [&](long long, const Game& g) {
        py.push_back(g.Player().PY);
        state.push_back(g.Player().State);
    });
    EXPECT_FLOAT_EQ(py[0], kFloorY - 4.0f); // already 4 px up in the frame the jump starts
    const auto top = std::min_element(py.begin(), py.end()) - py.begin();
    EXPECT_EQ(top + 1, 20);
    EXPECT_FLOAT_EQ(py[19], py[20]); // no move in frame 21
    EXPECT_EQ(state[41], Air);
    EXPECT_EQ(state[42], Stand); // frame 43
    // Z held through the landing starts no second jump.
    for (std::size_t f = 42; f < state.size(); ++f) EXPECT_EQ(state[f], Stand) << "frame " << f + 1;
}

TEST(Jump, ReleaseInFrame15SetsTheCutButKeepsTheSpeed) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    Play(*game, Repeat("Z", 14) + ".\n");
    EXPECT_EQ(game->Player().JumpCut, 1);
    EXPECT_EQ(game->Player().VSpeed, -5);
}

TEST(Fall, FromRestReaches12PixelsAFrameInItsFrame61AndNeverMore) {
    auto game = MakeGame(std::vector<std::string>(14, std::string(32, '.')));
    float prev = game->Player().PY;
    for (int frame = 1; frame <= 200; ++frame) {
        game->StepFrame(Keys{});
        const float step = game->Player().PY - prev;
        prev = game->Player().PY;
        const double expected = std::min(frame - 1, 60) / 5.0;
        ASSERT_NEAR(step, expected, 1e-3) << "frame " << frame;
        ASSERT_LE(game->Player().VSpeed, 60);
    }
}

TEST(Fall, FullJumpReachesTheFallLimitInItsFrame81) {
    // No tiles at all: the jump never lands, so the speed can be followed to its limit.
    auto game = MakeGame(std::vector<std::string>(14, std::string(32, '.')));
    game->Player().State = Stand; // a jump starts from the ground; put him there by hand
    std::vector<std::int32_t> vs;
    Play(*game, Repeat("Z", 100), [&](long long, const Game& g) { vs.push_back(g.Player().VSpeed); });
    // VSpeed after frame n is -20 + n, capped at 60: frame 81 is the first to move 12 px.
    EXPECT_EQ(vs[0], -19);
    EXPECT_EQ(vs[78], 59);
    EXPECT_EQ(vs[79], 60);
    EXPECT_EQ(vs[99], 60);
}

TEST(Fall, EndlessFallSaturatesInsteadOfOverflowing) {
    auto game = MakeGame(std::vector<std::string>(14, std::string(32, '.')));
    for (float py : {3.0e9f, 1.0e20f, -3.0e9f}) {
        game->Player().SetPY(py);
        game->Player().VSpeed = 60;
        for (int i = 0; i < 5; ++i) game->StepFrame(Keys{});
        EXPECT_EQ(game->Player().Y, py > 0 ? INT32_MAX : INT32_MIN);
        EXPECT_EQ(game->LastCamera().CamY, 0);
    }
}

TEST(Walk, ArrowsWalkOnePointFivePixelsAndRightWinsOverLeft) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    const float x0 = game->Player().PX;
    Play(*game, "R*4\nLR*2\n");
    EXPECT_FLOAT_EQ(game->Player().PX, x0 + 9.0f);
    EXPECT_EQ(game->Player().State, Walk);
    EXPECT_EQ(game->Player().Direction, Right);
    Play(*game, "L*2\n");
    EXPECT_FLOAT_EQ(game->Player().PX, x0 + 6.0f);
    EXPECT_EQ(game->Player().Direction, Left);
    Play(*game, ".\n");
    EXPECT_EQ(game->Player().State, Stand);
}

TEST(Walk, TurningAroundDoesNotRestartTheWalkAnimation) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    Play(*game, "R*5\n");
    const int counter = game->Player().AnimCounter;
    Play(*game, "L\n");
    EXPECT_EQ(game->Player().AnimIndex, 0);
    EXPECT_EQ(game->Player().AnimCounter, counter + 1);
}

TEST(Walk, CameraTrailsTheHeroByOneFrame) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    game->Player().SetPX(200.0f);
    int prevX = game->Player().X;
    for (int frame = 0; frame < 40; ++frame) {
        game->StepFrame(Keys{.Right = true});
        EXPECT_EQ(game->LastCamera().CamX, prevX - 112);
        const int drawnAt = game->Player().X - game->LastCamera().CamX;
        EXPECT_TRUE(drawnAt == 113 || drawnAt == 114) << drawnAt;
        prevX = game->Player().X;
    }
}

TEST(JumpInput, ZHeldInTheAirAfterALedgeJumpsRightAfterLanding) {
    auto rows = FlatStage();
    for (int c = 0; c < 10; ++c) rows[10][static_cast<std::size_t>(c)] = '#'; // a shelf at row 10, columns 0..9
    for (int c = 0; c < 10; ++c) rows[11][static_cast<std::size_t>(c)] = '#';
    auto game = MakeGame(rows);
    game->Player().SetPX(100.0f);
    Land(*game);
    ASSERT_EQ(game->Player().Y, 128);
    // Walk right off the shelf's edge at x 160, press Z in the air and hold it.
    std::vector<HeroState> states;
    Play(*game, "R*40\nZ*60\n", [&](long long, const Game& g) { states.push_back(g.Player().State); });
    // The fall lands, then the jump starts in the very next frame.
    ASSERT_EQ(states[39], Air); // walked off around frame 36
    const std::size_t landed = FirstIndexOf(states, Stand, 40);
    ASSERT_GT(landed, 0u);
    EXPECT_EQ(states[landed + 1], Air);
}

TEST(JumpInput, DownThenZSlidesButZThenDownJumps) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    Play(*game, "D\nDZ\n");
    EXPECT_EQ(game->Player().State, Slide);
    auto other = MakeGame(FlatStage());
    Land(*other);
    Play(*other, "Z\nDZ*3\n");
    EXPECT_EQ(other->Player().State, Air);
}

// Slides. The flat stage's floor is row 12; a ceiling in row 10 leaves one open row (11) under it.
TEST(Slide, OnOpenFloorCovers60PixelsAndEndsInThe20thFrameAfterItsStart) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    const float x0 = game->Player().PX;
    std::vector<float> px;
    std::vector<HeroState> st;
    Play(*game, "DZ\n.*19\nR\n", [&](long long, const Game& g) {
        px.push_back(g.Player().PX);
        st.push_back(g.Player().State);
    });
    EXPECT_FLOAT_EQ(px[0], x0 + 3.0f); // moves in the start frame
    EXPECT_EQ(st[19], Slide);
    EXPECT_FLOAT_EQ(px[19], x0 + 60.0f);
    EXPECT_EQ(st[20], Walk); // ended in frame 21, and the held arrow walks at once
    EXPECT_FLOAT_EQ(px[20], x0 + 61.5f);
}

std::vector<std::string> LowCeilingStage() {
    auto rows = FlatStage();
    for (int c = 14; c <= 20; ++c) rows[10][static_cast<std::size_t>(c)] = '#'; // x 224..335
    return rows;
}

TEST(Slide, UnderALowCeilingGoesOnPastItsLengthAndCannotBeJumpedOutOf) {
    auto game = MakeGame(LowCeilingStage());
    Land(*game);
    game->Player().SetPX(200.0f);
    int minTimer = 100;
    std::vector<HeroState> st;
    Play(*game, "DZ\n.\nZ\n.\nZ\n.*60\n", [&](long long, const Game& g) {
        minTimer = std::min(minTimer, g.Player().SlideTimer);
        st.push_back(g.Player().State);
    });
    EXPECT_LT(minTimer, 0);
    for (std::size_t i = 0; i < st.size(); ++i) EXPECT_NE(st[i], Air) << "frame " << i + 1;
    EXPECT_EQ(game->Player().State, Stand);
    EXPECT_GE(game->Player().X, 330); // out the far side: head probes X+6 past x 335
}

TEST(Slide, ZPressedUnderTheCeilingAndHeldJumpsTheFrameAfterTheSlideEnds) {
    auto game = MakeGame(LowCeilingStage());
    Land(*game);
    game->Player().SetPX(200.0f);
    std::vector<HeroState> st;
    Play(*game, "DZ\n.*3\nZ*80\n", [&](long long, const Game& g) { st.push_back(g.Player().State); });
    const std::size_t stood = FirstIndexOf(st, Stand);
    ASSERT_GT(stood, 20u);
    EXPECT_EQ(st[stood + 1], Air);
}

TEST(Slide, JumpOutNeedsANewPressOfZAndComesTwoFramesAfterTheStartAtTheEarliest) {
    auto held = MakeGame(FlatStage());
    Land(*held);
    Play(*held, "DZ*5\n");
    EXPECT_EQ(held->Player().State, Slide);

    auto game = MakeGame(FlatStage());
    Land(*game);
    Play(*game, "DZ\nD\nZ\n");
    EXPECT_EQ(game->Player().State, Air);
    EXPECT_EQ(game->Player().VSpeed, -19);
    EXPECT_EQ(game->Player().SlideLatch, 0);
}

TEST(Slide, OppositeArrowStandsHimUpWithRoomAndTurnsHimBackWithout) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    Play(*game, "DZ\n.*3\n");
    const float x = game->Player().PX;
    Play(*game, "LR\n"); // both arrows: the one against the slide counts
    EXPECT_EQ(game->Player().State, Stand);
    EXPECT_FLOAT_EQ(game->Player().PX, x); // no move in that frame

    auto low = MakeGame(LowCeilingStage());
    Land(*low);
    low->Player().SetPX(230.0f);
    Play(*low, "DZ\n.\n");
    const float before = low->Player().PX;
    Play(*low, "L\n");
    EXPECT_EQ(low->Player().State, Slide);
    EXPECT_EQ(low->Player().SlideDirection, Left);
    EXPECT_FLOAT_EQ(low->Player().PX, before - 3.0f);
}

TEST(Slide, WallEndsItWithRoomToStandAndHoldsHimUnderACeiling) {
    auto rows = FlatStage();
    rows[11][12] = rows[10][12] = rows[9][12] = '#'; // a wall at x 192
    auto game = MakeGame(rows);
    Land(*game);
    game->Player().SetPX(140.0f);
    Play(*game, "DZ\n.*10\n");
    EXPECT_EQ(game->Player().State, Stand);
    EXPECT_EQ(game->Player().X, 12 * 16 - 26);

    auto cave = LowCeilingStage();
    cave[11][21] = '#'; // a wall at the end of the passage, x 336
    auto low = MakeGame(cave);
    Land(*low);
    low->Player().SetPX(200.0f);
    Play(*low, "DZ\n.*60\n");
    EXPECT_EQ(low->Player().State, Slide);
    EXPECT_EQ(low->Player().X, 21 * 16 - 26);
    Play(*low, "L\n");
    EXPECT_EQ(low->Player().SlideDirection, Left);
}

TEST(Ledge, WalkingOffDropsSixPixelsAndSlidingOffNine) {
    auto rows = FlatStage();
    for (int c = 12; c < 32; ++c) rows[12][static_cast<std::size_t>(c)] = '.'; // floor ends at x 192
    for (int c = 12; c < 32; ++c) rows[13][static_cast<std::size_t>(c)] = '#'; // one row lower beyond
    for (const auto& [movie, drop] : std::vector<std::pair<std::string, float>>{{"R\n", 6.0f}, {"DZ\n", 9.0f}}) {
        auto game = MakeGame(rows);
        Land(*game);
        game->Player().SetPX(185.0f); // one more step puts X+6 past the floor's end at x 192
        Play(*game, movie);
        EXPECT_EQ(game->Player().State, Air) << movie;
        EXPECT_FLOAT_EQ(game->Player().PY, kFloorY + drop) << movie;
        EXPECT_EQ(game->Player().VSpeed, 0) << movie;
        EXPECT_EQ(game->Player().AnimFrames[0], 6) << movie;
    }
}

} // namespace
} // namespace kelvane::testing
