// The real stage shows off every move: movies run on the built data, through the same code as
// kelvane-replay. The stage's layout (assets/zorvel002.stage.txt): left wall in column 0, an
// overhang in columns 1..4 whose underside is row 7, the starting floor (surface row 12,
// standing Y 160), a 32 px step in columns 12..15 (standing Y 128), a pit in 16..18, the low
// tunnel in 19..23 (a slab in row 10 over one open row), the right floor in 24..30 with a girder
// platform in row 8, and the right wall in column 31.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game_fixture.hpp" // readable states in messages
#include "game/game.hpp"
#include "host/file_io.hpp"
#include "replay_lib.hpp"

namespace kelvane {
namespace {

using enum HeroState;
using enum Facing;

constexpr std::int32_t kFloorY = 160;                   // standing on row 12
constexpr std::int32_t kStepY = 128;                    // standing on row 10
constexpr std::int32_t kStepLeftStop = 12 * 16 - 26;    // walking right into the step's face
constexpr std::int32_t kTunnelMouthLeft = 19 * 16 - 26; // walking right into the tunnel's slab
constexpr std::int32_t kLeftWallStop = 0 * 16 + 11;     // walking left into column 0

struct Sample {
    std::int32_t X, Y;
    HeroState State;
};

// Runs `frames` frames of the movie and returns the hero after each one.
std::vector<Sample> Play(Game& game, const std::string& movie, long long frames) {
    std::vector<Sample> trace;
    RunMovie(game, ParseMovieText(movie), static_cast<std::uint64_t>(frames), [&](std::uint64_t, const Game& g) {
        const Vantor& p = g.Player();
        trace.push_back({p.X, p.Y, p.State});
    });
    return trace;
}

// Puts the hero standing at (x, y), facing `direction`, as if he had walked there.
void Place(Game& game, float x, float y, Facing direction) {
    Vantor& p = game.Player();
    p.SetPX(x);
    p.SetPY(y);
    p.State = Stand;
    p.VSpeed = 0;
    p.JumpLatch = 0; // Z seen up on the ground: ready to jump or slide
    p.SlideLatch = 0;
    p.SlideTimer = 0;
    p.Direction = direction;
    p.SetAnim(Stand);
}

std::int32_t MinY(const std::vector<Sample>& t) {
    return std::min_element(t.begin(), t.end(), [](const Sample& a, const Sample& b) { return a.Y < b.Y; })->Y;
}

class StageMoves : public ::testing::Test {
protected:
    Game game{LoadGameData(std::filesystem::path(KELVANE_DATA_DIR))};
};

TEST_F(StageMoves, HeroFallsOntoTheStartingFloor) {
    const std::vector<Sample> t = Play(game, ".", 60);
    EXPECT_EQ(t.back().X, 112);
    EXPECT_EQ(t.back().Y, kFloorY);
    EXPECT_EQ(t.back().State, Stand);
}

TEST_F(StageMoves, WalkingStopsAtTheTunnelWhileASlideCrossesItEitherWay) {
    // From the pit, walking right ends at the tunnel's mouth.
    Place(game, 256, kFloorY, Facing::Right);
    std::vector<Sample> t = Play(game, "R*100", 100);
    EXPECT_EQ(t.back().X, kTunnelMouthLeft);
    EXPECT_EQ(t.back().Y, kFloorY);

    // A slide from the mouth runs under the slab for as long as it takes and stands up beyond it.
    t = Play(game, "DZ", 60);
    for (const Sample& s : t) EXPECT_EQ(s.Y, kFloorY);
    const auto under = std::count_if(t.begin(), t.end(), [](const Sample& s) { return s.State == Slide; });
    EXPECT_GT(under, 20); // longer than a slide on open floor: the head room kept it going
    EXPECT_EQ(t.back().State, Stand);
    EXPECT_GE(t.back().X, 24 * 16 - 6); // every head-room probe clear of column 23
    EXPECT_LT(t.back().X, 24 * 16 + 16);

    // And back: walking left is stopped at the right mouth, a slide left comes out in the pit.
    t = Play(game, "L*60", 60);
    EXPECT_EQ(t.back().X, 23 * 16 + 11); // the left wall probe just right of column 23
    t = Play(game, "DZ", 60);
    EXPECT_EQ(t.back().State, Stand);
    EXPECT_LE(t.back().X, 19 * 16 - 25);
    EXPECT_EQ(t.back().Y, kFloorY);

    // Turning back inside the tunnel never traps him: he slides out the way he came.
    Place(game, kTunnelMouthLeft, kFloorY, Facing::Right);
    t = Play(game, "DZ\n.*10\nL\n.*60", 80);
    EXPECT_EQ(t.back().State, Stand);
    EXPECT_LE(t.back().X, 19 * 16 - 25);
}

TEST_F(StageMoves, AFullJumpReachesTheStepAndAHopDoesNot) {
    Place(game, 150, kFloorY, Facing::Right);
    std::vector<Sample> t = Play(game, "RZ*60\n.", 61);
    EXPECT_EQ(t.back().Y, kStepY);
    EXPECT_EQ(t.back().State, Stand);
    EXPECT_GT(t.back().X, kStepLeftStop);

    Place(game, 150, kFloorY, Facing::Right);
    t = Play(game, "RZ\nR*59", 60);   // Z up in frame 2: a 9.8 px hop
    EXPECT_EQ(MinY(t), kFloorY - 10); // 150.2, truncated
    EXPECT_EQ(t.back().Y, kFloorY);
    EXPECT_EQ(t.back().X, kStepLeftStop);
}

TEST_F(StageMoves, WalkingOrSlidingOffTheStepFalls) {
    struct Case {
        const char* movie;
        std::int32_t firstAirY; // how far the ledge test drops him at once
    };
    for (const Case& c : {Case{"R*30\n.*30", kStepY + 6}, Case{"DZ\n.*59", kStepY + 9}}) {
        SCOPED_TRACE(c.movie);
        Place(game, 210, kStepY, Facing::Right);
        const std::vector<Sample> t = Play(game, c.movie, 60);
        const auto fall = std::find_if(t.begin(), t.end(), [](const Sample& s) { return s.State == Air; });
        ASSERT_NE(fall, t.end());
        EXPECT_EQ(fall->Y, c.firstAirY);
        EXPECT_GE(fall->X + 6, 16 * 16); // both floor probes past the step's edge
        EXPECT_EQ(t.back().Y, kFloorY);
        EXPECT_EQ(t.back().State, Stand);
    }
}

TEST_F(StageMoves, AJumpUnderTheOverhangBumpsItsCeiling) {
    // In the open a full jump rises 42 px; under the overhang it stops just below row 7.
    Place(game, 120, kFloorY, Facing::Right);
    EXPECT_EQ(MinY(Play(game, "Z*60", 60)), kFloorY - 42);
    Place(game, 40, kFloorY, Facing::Right);
    const std::vector<Sample> t = Play(game, "Z*60", 60);
    // The ceiling probe (Y + 3) reaches row 7 at Y 124 at the latest, and the bump puts him at
    // Y 126, just below it; he can be one pixel higher in the frame before the bump.
    EXPECT_GE(MinY(t), 124);
    const auto bump = std::find_if(t.begin(), t.end(), [](const Sample& s) { return s.Y == (7 + 1) * 16 - 2; });
    ASSERT_NE(bump, t.end());
    EXPECT_EQ(bump->State, Air);
    EXPECT_EQ(t.back().Y, kFloorY);
    EXPECT_EQ(t.back().State, Stand);
}

TEST_F(StageMoves, WallsStopAWalkAndEndASlide) {
    // Walking left from the start ends against the left wall.
    Place(game, 112, kFloorY, Facing::Left);
    std::vector<Sample> t = Play(game, "L*100", 100);
    EXPECT_EQ(t.back().X, kLeftWallStop);

    struct Case {
        float x;
        Facing direction;
        std::int32_t stop;
    };
    for (const Case& c : {Case{30, Left, kLeftWallStop}, Case{150, Right, kStepLeftStop}}) {
        SCOPED_TRACE(c.x);
        Place(game, c.x, kFloorY, c.direction);
        t = Play(game, "DZ\n.*29", 30);
        const auto hit = std::find_if(t.begin(), t.end(), [&](const Sample& s) { return s.X == c.stop; });
        ASSERT_NE(hit, t.end());
        EXPECT_EQ(hit->State, Stand);   // the slide ends in the frame of the contact
        EXPECT_LT(hit - t.begin(), 19); // well before a slide on open floor would end
    }
}

TEST_F(StageMoves, TourFromTheStartThroughTheTunnel) {
    // Land, walk to the step, jump onto it, walk off into the pit, walk to the tunnel's mouth,
    // slide through, stand on the right floor.
    const std::vector<Sample> t = Play(game,
                                       ".*60\n"
                                       "R*60\n"  // to the step's face
                                       "RZ*60\n" // up onto the step
                                       "R*100\n" // off its right edge, into the pit, to the mouth
                                       "DZ\n.*60\n",
                                       60 + 60 + 60 + 100 + 61);
    EXPECT_EQ(t[60 + 60 - 1].X, kStepLeftStop);
    EXPECT_EQ(t[60 + 60 + 60 - 1].Y, kStepY);
    EXPECT_EQ(t[60 + 60 + 60 + 100 - 1].X, kTunnelMouthLeft);
    EXPECT_EQ(t[60 + 60 + 60 + 100 - 1].Y, kFloorY);
    EXPECT_EQ(t.back().State, Stand);
    EXPECT_GE(t.back().X, 24 * 16 - 6);
}

TEST_F(StageMoves, LongPlayNeverLeavesTheStage) {
    // Pseudo-random key runs: every move, everywhere. He stays on the stage and inside its floor.
    std::string movie;
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string keys;
        const std::uint32_t r = next();
        if (r & 1) keys += 'R';
        if ((r & 6) == 2) keys += 'L';
        if ((r & 24) == 8) keys += 'D';
        if (r & 32) keys += 'Z';
        if (r & 64) keys += 'X';
        if (keys.empty()) keys += '.';
        movie += keys;
        movie += '*';
        movie += std::to_string(1 + next() % 40);
        movie += '\n';
    }
    movie += ".*120\n"; // then let go: he comes to rest on something
    const Movie keys = ParseMovieText(movie);
    long long failures = 0;
    RunMovie(game, keys, keys.frames, [&](std::uint64_t frame, const Game& g) {
        const Vantor& p = g.Player();
        if ((p.Y < 0 || p.Y > 224 - 32 || p.X < 0 || p.X > 512 - 32) && ++failures <= 5)
            ADD_FAILURE() << "frame " << frame << ": hero at " << p.X << "," << p.Y;
    });
    EXPECT_EQ(failures, 0);
    const Vantor& p = game.Player();
    EXPECT_EQ(p.State, Stand);
    EXPECT_TRUE(p.Y == kFloorY || p.Y == kStepY || p.Y == 96) << p.Y; // floor, step or slab, platform
}

} // namespace
} // namespace kelvane
