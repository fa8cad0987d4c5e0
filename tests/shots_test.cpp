// The hero's shots: where they start, how they fly and leave, and the list that owns them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.hpp"

namespace kelvane::testing {
namespace {

std::vector<float> ShotXs(const Game& g) {
    std::vector<float> xs;
    for (const auto& s : g.Shots()) xs.push_back(s->FX);
    return xs;
}

TEST(Shoot, ShotStartsBesideTheHeroAndHasMovedOnceWhenFirstDrawn) {
    struct Case {
        Facing direction;
        float start, firstDrawn;
    };
    for (const Case c : {Case{Right, 120.0f, 124.0f}, Case{Left, 88.0f, 84.0f}}) {
        auto game = MakeGame(FlatStage());
        Land(*game);
        game->Player().SetPX(100.0f);
        game->Player().Direction = c.direction;
        Vantor& hero = game->Player();
        game->Shoot();
        const ShotList& list = game->Shots();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front()->FX, c.start);
        EXPECT_EQ(list.front()->Direction, c.direction);
        EXPECT_EQ(hero.ShootTimer, 15);
        EXPECT_EQ(hero.FireLatch, 1);
        EXPECT_EQ(game->ShotCount(), 1u);

        auto fresh = MakeGame(FlatStage());
        Land(*fresh);
        fresh->Player().SetPX(100.0f);
        fresh->Player().Direction = c.direction;
        fresh->StepFrame(Keys{.X = true});
        ASSERT_EQ(fresh->Shots().size(), 1u);
        EXPECT_EQ(fresh->Shots().front()->FX, c.firstDrawn);
        EXPECT_EQ(fresh->Shots().front()->FY, static_cast<float>(kFloorY));
    }
}

TEST(Shoot, InTheAirTheShotStartsSevenPixelsHigher) {
    auto game = MakeGame(FlatStage());
    Vantor& hero = game->Player();
    hero.SetPY(50.5f);
    hero.State = Air;
    game->Shoot();
    const ShotList& list = game->Shots();
    EXPECT_EQ(list.front()->FY, 43.5f);
    EXPECT_EQ(list.front()->Y, 43);
    const auto& shot = *list.front();
    EXPECT_EQ(shot.Width, 32);
    EXPECT_EQ(shot.Height, 32);
    EXPECT_EQ(shot.Image, &game->ShotSheet());
}

TEST(ShotFlight, RightShotIsDrawn39TimesThenRemovedAt292) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    std::vector<float> drawn;
    Play(*game, "X\n.*45\n", [&](long long, const Game& g) {
        EXPECT_EQ(g.LastCamera().CamX, 0);
        for (float x : ShotXs(g)) drawn.push_back(x);
    });
    ASSERT_EQ(drawn.size(), 39u);
    EXPECT_EQ(drawn.front(), 136.0f);
    EXPECT_EQ(drawn.back(), 288.0f); // FX equal to CamX + 288 keeps the shot
    EXPECT_EQ(game->ShotCount(), 0u);
}

TEST(ShotFlight, LeftShotFromTheStageEdgeIsDrawnPartlyOutsideThenRemovedAtMinus36) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    game->Player().SetPX(0.0f);
    game->Player().Direction = Left;
    std::vector<float> drawn;
    Play(*game, "X\n.*10\n", [&](long long, const Game& g) {
        for (float x : ShotXs(g)) drawn.push_back(x);
    });
    EXPECT_EQ(drawn, (std::vector<float>{-16.0f, -20.0f, -24.0f, -28.0f, -32.0f}));
}

// The last picture of a shot leaving on the left: its box starts 32 pixels left of the view and,
// mirrored, still covers column 0 with its sheet's first column; a frame later it is gone and
// the stage is back in column 0. The shot's art is opaque to its edges here, so a clip one column
// off shows in fixed pixels.
TEST(ShotFlight, ALeftShotLeavingCoversColumn0WithItsFirstColumnThenTheStageComesBack) {
    constexpr Rgb kFirst{10, 220, 30}, kSecond{30, 10, 220}, kLast{220, 30, 10};
    Bitmap shots = ShotSheet();
    shots.fill(0, 64, 1, 32, kFirst);
    shots.fill(1, 64, 1, 32, kSecond);
    shots.fill(31, 64, 1, 32, kLast);
    Game game(GameData{HeroSheet(), shots, TileSheet(), StageFromText(FlatStage()), {}});
    Land(game);
    game.Player().SetPX(0.0f);
    game.Player().Direction = Left;
    game.StepFrame(Keys{.X = true}); // the shot starts at -12 and has moved to -16
    for (int i = 0; i < 4; ++i) game.StepFrame(Keys{});
    ASSERT_EQ(ShotXs(game), std::vector<float>{-32.0f});
    const int top = game.Shots().front()->Y;
    const Bitmap& b = game.BackBuffer();
    for (int y = top; y < top + 32; ++y) {
        ASSERT_EQ(b.pixel(0, y), kFirst) << "row " << y;
        ASSERT_EQ(b.pixel(1, y), kBlack) << "row " << y; // the block ends at column 0: stage
    }

    game.StepFrame(Keys{}); // at -36: removed before it is drawn
    ASSERT_TRUE(game.Shots().empty());
    for (int y = top; y < top + 32; ++y) ASSERT_EQ(b.pixel(0, y), kBlack) << "row " << y;
}

TEST(ShotFlight, ShotsCrossSolidTilesAndAreDrawnUnderTheHero) {
    auto rows = FlatStage();
    rows[10][10] = rows[11][10] = '#';
    auto game = MakeGame(rows);
    Land(*game);
    game->Player().SetPX(60.0f);
    Play(*game, "X\n.*30\n");
    ASSERT_EQ(game->Shots().size(), 1u);
    EXPECT_EQ(game->Shots().front()->FX, 60.0f + 20.0f + 31 * 4.0f);
}

TEST(ShotFlight, ShotsAreDrawnUnderTheHero) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    Vantor& hero = game->Player();
    game->Shoot();
    hero.FireLatch = 0;
    hero.ShootTimer = 0;
    game->Shots().back()->FX = hero.PX - 4.0f; // after its move it lies exactly on the hero's frame
    game->StepFrame(Keys{});
    const Bitmap& b = game->BackBuffer();
    const int sx = hero.X - game->LastCamera().CamX;
    EXPECT_EQ(b.pixel(sx + 12, hero.Y + 17), FrameColour(11)); // hero over shot
    EXPECT_EQ(b.pixel(sx + 12, hero.Y + 21), kShotColour);     // shot below the hero's square
}

// The move-and-cull walk removes any mix of shots in one frame and keeps the rest in order.
TEST(ShotList, RemovingAnyMixOfShotsKeepsTheRestLinkedInOrder) {
    const float keep = 100.0f, leave = 400.0f; // where each shot is after its move; CamX is 0
    struct Case {
        std::vector<float> start;
        std::vector<float> after;
    };
    const Case cases[] = {
        {{leave}, {}},
        {{leave, keep, keep + 8}, {keep, keep + 8}},
        {{keep, keep + 8, leave}, {keep, keep + 8}},
        {{keep, leave, keep + 8}, {keep, keep + 8}},
        {{leave, leave, keep}, {keep}},
        {{leave, keep, leave}, {keep}},
        {{leave, leave, leave}, {}},
    };
    for (const Case& c : cases) {
        auto game = MakeGame(FlatStage());
        Land(*game);
        Vantor& hero = game->Player();
        for (float fx : c.start) {
            game->Shoot();
            game->Shots().back()->FX = fx - 4.0f;
        }
        hero.FireLatch = 0;
        game->StepFrame(Keys{});
        EXPECT_EQ(ShotXs(*game), c.after);
        EXPECT_EQ(game->ShotCount(), c.after.size());
        // The next shot is appended after the survivors.
        game->StepFrame(Keys{.X = game->ShotCount() < 3});
        if (c.after.size() < 3) {
            EXPECT_EQ(game->Shots().back()->FX, 136.0f);
        }
    }
}

TEST(Fire, OneShotPerPressAndNeverMoreThanThree) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    std::size_t most = 0;
    Play(*game, "X*30\n", [&](long long, const Game& g) { most = std::max(most, g.Shots().size()); });
    EXPECT_EQ(most, 1u);
    Play(*game, ".*40\nX\n.\nX\n.\nX\n.\nX\n.\nX\n.\n",
         [&](long long, const Game& g) { EXPECT_LE(g.Shots().size(), 3u); });
    EXPECT_EQ(game->Shots().size(), 3u);
}

TEST(Fire, HeldWhileThreeAreAliveFiresTheFrameAfterOneIsReleased) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    std::vector<std::size_t> count;
    Play(*game, "X\n.\nX\n.\nX\n.\nX*60\n", [&](long long, const Game& g) { count.push_back(g.Shots().size()); });
    // The first shot leaves in its 40th frame (frame 40); the held X fires in frame 41.
    EXPECT_EQ(count[38], 3u);
    EXPECT_EQ(count[39], 2u);
    EXPECT_EQ(count[40], 3u);
}

TEST(Fire, NoShotDuringASlideButAHeldXFiresWhenItEnds) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    std::vector<std::size_t> count;
    std::vector<HeroState> state;
    Play(*game, "DZ\nX*25\n", [&](long long, const Game& g) {
        count.push_back(g.Shots().size());
        state.push_back(g.Player().State);
    });
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(count[i], 0u) << "frame " << i + 1;
    EXPECT_EQ(state[20], Stand);
    EXPECT_EQ(count[20], 1u);
}

TEST(Fire, ShootTimerCountsDownInEveryStateAndShotsStartInTheAir) {
    auto game = MakeGame(FlatStage());
    Land(*game);
    Play(*game, "Z\nZX\n");
    EXPECT_EQ(game->Shots().size(), 1u);
    EXPECT_EQ(game->Player().ShootTimer, 15);
    Play(*game, "Z*5\n");
    EXPECT_EQ(game->Player().ShootTimer, 10);
}

} // namespace
} // namespace kelvane::testing
