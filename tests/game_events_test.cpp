// The hero's events in a frame (Game::Events): a jump, a slide, a shot, a landing after being in
// the air, each in the frame it happens and only then.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game_fixture.hpp"

namespace kelvane::testing {
namespace {

using Kinds = std::vector<EventKind>;

// The frames of a movie that had events, each with the kinds in order.
std::map<long long, Kinds> EventsOf(Game& game, const std::string& movie) {
    std::map<long long, Kinds> frames;
    Play(game, movie, [&](long long frame, const Game& g) {
        for (const GameEvent& e : g.Events()) frames[frame].push_back(e.kind);
    });
    return frames;
}

TEST(HeroEvents, EachHappensInItsFrameOnly) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::string movie; // after he has landed
        std::map<long long, Kinds> events;
    };
    const Case cases[] = {
        {"a full jump, Z held through the landing",
         FlatStage(),
         "Z*60\n",
         {{1, {EventKind::Jump}}, {43, {EventKind::Landing}}}},
        {"a press of X, a release, X held: two shots",
         FlatStage(),
         "X\n.\nX*5\n",
         {{1, {EventKind::Shot}}, {3, {EventKind::Shot}}}},
        {"four presses: the fourth finds three shots alive",
         FlatStage(),
         "X\n.\nX\n.\nX\n.\nX\n",
         {{1, {EventKind::Shot}}, {3, {EventKind::Shot}}, {5, {EventKind::Shot}}}},
        {"Down+Z slides, and no jump", FlatStage(), "DZ*30\n", {{1, {EventKind::Slide}}}},
        {"a slide stood up from in its first frame", FlatStage(), "LDZ\n", {{1, {EventKind::Slide}}}},
        {"a hop (Z for one frame) and a shot in it",
         FlatStage(),
         "ZX\n.*60\n",
         {{1, {EventKind::Jump, EventKind::Shot}}, {20, {EventKind::Landing}}}},
    };
    for (const Case& c : cases) {
        auto game = MakeGame(c.rows);
        Land(*game);
        ASSERT_EQ(game->Player().State, Stand) << c.what;
        std::map<long long, Kinds> got = EventsOf(*game, c.movie);
        EXPECT_EQ(got, c.events) << c.what;
    }
}

// Walking off a ledge onto a floor a row lower: a landing, and no jump before it.
TEST(HeroEvents, WalkingOffALedgeLandsWithoutAJump) {
    std::vector<std::string> rows = FlatStage();
    rows[12] = std::string(10, '#') + std::string(22, '.');
    auto game = MakeGame(rows);
    Land(*game);
    const std::map<long long, Kinds> got = EventsOf(*game, "R*80\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.begin()->second, Kinds{EventKind::Landing});
    EXPECT_EQ(game->Player().Y, kFloorY + 16);
}

// From the start: he falls from the air and lands, the one event so far, in the frame his state
// becomes standing.
TEST(HeroEvents, TheFirstLandingIsTheFrameHeStands) {
    auto game = MakeGame(FlatStage());
    for (int frame = 1; frame < 200; ++frame) {
        game->StepFrame(Keys{});
        if (game->Player().State == Stand) {
            ASSERT_EQ(game->Events().size(), 1u) << frame;
            EXPECT_EQ(game->Events()[0].kind, EventKind::Landing);
            game->StepFrame(Keys{});
            EXPECT_TRUE(game->Events().empty());
            return;
        }
        ASSERT_TRUE(game->Events().empty()) << frame;
    }
    FAIL() << "he never landed";
}

} // namespace
} // namespace kelvane::testing
