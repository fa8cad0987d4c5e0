// The things of a player's stage: each touched, shot or missed by one pixel on each side and axis,
// the walkers' steps and turns, the frame's order, restarts and runs, and the Tiled readers'
// things.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "game/hud.hpp"
#include "game/player_stage.hpp"
#include "game/stage_things.hpp"
#include "game_fixture.hpp"
#include "gfx/error.hpp"
#include "gfx/sprite.hpp"
#include "host/tiled.hpp"

namespace kelvane::testing {
namespace {

StageThing Point(ThingKind kind, std::int32_t x, std::int32_t y, bool right = false) {
    return StageThing{kind, Rect{x, y, 0, 0}, right};
}
StageThing Spikes(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return StageThing{ThingKind::Spikes, Rect{x, y, w, h}};
}

// A stage of 20 x 14 empty cells (320 x 224), the start at (300, 60) far from every thing, but for
// the rows of `text` given.
GameData Stage(std::vector<StageThing> things, std::optional<Rect> goal = std::nullopt,
               std::vector<std::string> text = {}) {
    if (text.empty()) text.assign(14, std::string(20, '.'));
    StageMarks marks{StagePoint{300, 60}, goal};
    marks.things = std::move(things);
    return GameData{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(text), std::move(marks)};
}

std::vector<GameEvent> Events(const Game& game) { return {game.Events().begin(), game.Events().end()}; }

// Each thing and the hero's frame positions (x from lo to hi at row y0, y from lo to hi at column
// x0) where his frame, or for spikes and walkers his hurt box, touches it: one pixel past either
// end misses. Worked out by hand from the boxes: a gem at (100, 100) covers columns 92..107 and
// rows 84..99, the hero's frame 32 x 32 and his hurt box 16 x 24 at (x + 8, y + 8).
TEST(StageThings, EachThingIsTouchedFromEachSideAndMissedByOnePixel) {
    struct Case {
        StageThing thing;
        std::int32_t xLo, xHi, y0, yLo, yHi, x0;
        GameEvent event;
    };
    const GameEvent spikes{.kind = EventKind::Restart, .cause = RestartCause::Spikes};
    const GameEvent walker{.kind = EventKind::Restart, .cause = RestartCause::Walker};
    for (const Case& c : {
             Case{Point(ThingKind::Gem, 100, 100), 61, 107, 70, 53, 99, 80, {.kind = EventKind::Gem}},
             Case{Point(ThingKind::Checkpoint, 100, 100), 61, 107, 70, 37, 99, 80, {.kind = EventKind::Checkpoint}},
             Case{Spikes(100, 100, 20, 10), 77, 111, 90, 69, 101, 90, spikes},
             // A walker in the air turns every frame and stays where it is.
             Case{Point(ThingKind::Walker, 100, 100), 69, 99, 70, 53, 91, 80, walker},
         }) {
        SCOPED_TRACE(DescribeThing(c.thing));
        const auto touches = [&](std::int32_t x, std::int32_t y) {
            Game game(Stage({c.thing}));
            HoldFor1Frame(game, x, y);
            const std::vector<GameEvent> events = Events(game);
            EXPECT_LE(events.size(), 1u);
            if (events.empty()) return false;
            EXPECT_EQ(events[0].kind, c.event.kind);
            EXPECT_EQ(events[0].cause, c.event.cause);
            return true;
        };
        for (const auto& [x, y, touched] :
             {std::tuple{c.xLo - 1, c.y0, false}, std::tuple{c.xLo, c.y0, true}, std::tuple{c.xHi, c.y0, true},
              std::tuple{c.xHi + 1, c.y0, false}, std::tuple{c.x0, c.yLo - 1, false}, std::tuple{c.x0, c.yLo, true},
              std::tuple{c.x0, c.yHi, true}, std::tuple{c.x0, c.yHi + 1, false}})
            EXPECT_EQ(touches(x, y), touched) << "hero at (" << x << ", " << y << ")";
    }
}

// A shot's box is its 32 x 32 frame after this frame's move (4 pixels right): it overlaps a target
// or walker at (100, 100) (columns 92..107, rows 84..99) from x 61 to 107 and y 53 to 99.
TEST(StageThings, AShotBreaksATargetOrRemovesAWalkerItOverlapsByAPixel) {
    for (const ThingKind kind : {ThingKind::Target, ThingKind::Walker}) {
        for (const auto& [x, y, hit] : {std::tuple{60, 70, false}, std::tuple{61, 70, true}, std::tuple{107, 70, true},
                                        std::tuple{108, 70, false}, std::tuple{80, 52, false}, std::tuple{80, 53, true},
                                        std::tuple{80, 99, true}, std::tuple{80, 100, false}}) {
            SCOPED_TRACE(std::string(ThingKindName(kind)) + " shot at (" + std::to_string(x) + ", " +
                         std::to_string(y) + ")");
            Game game(Stage({Point(kind, 100, 100)}));
            game.Shoot(); // he faces right: the shot flies right
            AttackObj& shot = *game.Shots().back();
            shot.FX = static_cast<float>(x - 4);
            shot.X = x - 4;
            shot.FY = static_cast<float>(y);
            shot.Y = y;
            game.StepFrame(Keys{});
            const EventKind kindEvent = kind == ThingKind::Target ? EventKind::TargetBroken : EventKind::WalkerRemoved;
            EXPECT_EQ(Events(game), hit ? std::vector<GameEvent>{{.kind = kindEvent}} : std::vector<GameEvent>{});
            EXPECT_EQ(game.ShotCount(), hit ? 0u : 1u) << "the shot ends where it hits";
            EXPECT_EQ(game.Things().Live(0), !hit);
            EXPECT_EQ(game.Things().TargetsBroken(), hit && kind == ThingKind::Target ? 1u : 0u);
            if (kind == ThingKind::Walker && hit) { // removed, it stays where it was (no step, no turn)
                const Rect at = *game.Things().WalkerBox(0);
                const bool right = game.Things().WalkerGoesRight(0);
                for (int f = 0; f < 3; ++f) game.Update(Keys{});
                EXPECT_EQ(*game.Things().WalkerBox(0), at);
                EXPECT_EQ(game.Things().WalkerGoesRight(0), right);
            }
        }
    }
}

// The walker's step: 1 pixel a frame, or a turn in place before a wall, the ground's edge or the
// stage's edge. A floor on the bottom row (rows 208..223): a walker on it stands at y 208.
TEST(StageThings, AWalkerStepsOrTurnsInPlace) {
    const std::string open(20, '.'), floor(20, '#');
    std::vector<std::string> floored(13, open);
    floored.push_back(floor);
    std::vector<std::string> walled = floored;
    walled[12][3] = '#'; // columns 48..63, rows 192..207
    std::vector<std::string> ledge = floored;
    for (int c = 0; c < 5; ++c) ledge[13][static_cast<std::size_t>(c)] = '.'; // no ground left of x 80
    struct Case {
        const char* what;
        std::vector<std::string> stage;
        std::int32_t x;
        bool right;
        std::vector<std::int32_t> xs; // after frames 1, 2, 3
    };
    for (const Case& c : {
             Case{"open floor, left", floored, 160, false, {159, 158, 157}},
             Case{"open floor, right", floored, 160, true, {161, 162, 163}},
             Case{"a wall a step ahead", walled, 72, false, {72, 73, 74}},
             Case{"a wall two steps ahead", walled, 73, false, {72, 72, 73}},
             Case{"the ground's edge a step ahead", ledge, 88, false, {88, 89, 90}},
             Case{"the ground's edge two steps ahead", ledge, 89, false, {88, 88, 89}},
             Case{"the stage's left edge", floored, 8, false, {8, 9, 10}},
             Case{"the stage's right edge", floored, 312, true, {312, 311, 310}},
             Case{"one pixel from the right edge", floored, 311, true, {312, 312, 311}},
         }) {
        SCOPED_TRACE(c.what);
        Game game(Stage({Point(ThingKind::Walker, c.x, 208, c.right)}, std::nullopt, c.stage));
        for (std::size_t f = 0; f < c.xs.size(); ++f) {
            game.Update(Keys{});
            EXPECT_EQ(game.Things().WalkerBox(0)->x + 8, c.xs[f]) << "after frame " << f + 1;
        }
    }
    // In the air it only turns.
    Game air(Stage({Point(ThingKind::Walker, 100, 100)}));
    for (int f = 0; f < 3; ++f) air.Update(Keys{});
    EXPECT_EQ(air.Things().WalkerBox(0)->x, 92);
}

// Many walkers at once (more than two blocks of those the game steps together), each against a
// model of the rule worked from the stage's cells alone: a step is refused when the box would leave
// the stage, meet a solid cell, or have no solid cell under its leading bottom corner; then it
// turns and stays. First a crowd on a stage of gaps, walls and a ledge, where some turn in the same
// frame as their neighbours in the list and others walk on; then walkers on an open floor with
// one in the air (refused every frame) at the first place of the first 16, the last of the next 16
// and the first of the rest, so that a walker at either end of a block is refused while the rest
// of its block walks on.
TEST(StageThings, ManyWalkersEachStepAsTheRuleSays) {
    struct Walker {
        int x, y;
        bool right;
    };
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<Walker> walkers;
    };
    std::vector<std::string> crowded(14, std::string(20, '.'));
    crowded[13] = "######..############";
    crowded[12][12] = '#';
    crowded[9] = "..#######...........";
    std::vector<std::string> open(14, std::string(20, '.'));
    open[13] = std::string(20, '#');
    for (auto* rows : {&crowded, &open}) (*rows)[5] = ".................###"; // the hero's shelf, out of the way
    Case crowd{"a crowd", crowded, {}}, ends{"the ends of blocks", open, {}};
    for (int k = 0; k < 40; ++k) {
        const int y = k % 4 == 3 ? 144 : 208;
        crowd.walkers.push_back(Walker{y == 144 ? 40 + (k * 13) % 100 : 8 + (k * 37) % 304, y, k % 3 == 0});
    }
    for (int k = 0; k < 33; ++k) {
        const bool air = k == 0 || k == 31 || k == 32;
        ends.walkers.push_back(air ? Walker{60 + k, 100, k % 2 == 0} : Walker{40 + k * 7, 208, k % 2 == 0});
    }
    for (const Case& c : {crowd, ends}) {
        SCOPED_TRACE(c.what);
        const MapData stage = StageFromText(c.rows);
        const auto solid = [&](int x, int y) { return x >= 0 && y >= 0 && stage.map.solid(x / 16, y / 16); };
        const auto refused = [&](int next, int y, bool right) {
            if (next - 8 < 0 || next + 8 > 320) return true;
            for (int px = next - 8; px < next + 8; ++px)
                for (int py = y - 16; py < y; ++py)
                    if (solid(px, py)) return true;
            return !solid(right ? next + 7 : next - 8, y);
        };
        StageMarks marks{StagePoint{300, 80}, std::nullopt};
        for (const Walker& w : c.walkers) marks.things.push_back(Point(ThingKind::Walker, w.x, w.y, w.right));
        Game game(GameData{HeroSheet(), ShotSheet(), TileSheet(), stage, std::move(marks)});
        std::vector<Walker> model = c.walkers;
        int turns = 0;
        for (int frame = 1; frame <= 400; ++frame) {
            game.Update(Keys{});
            for (Walker& m : model) {
                const int next = m.x + (m.right ? 1 : -1);
                if (refused(next, m.y, m.right)) {
                    m.right = !m.right;
                    ++turns;
                } else {
                    m.x = next;
                }
            }
            for (std::size_t k = 0; k < model.size(); ++k) {
                ASSERT_EQ(game.Things().WalkerBox(k)->x + 8, model[k].x) << "walker " << k << " after frame " << frame;
                ASSERT_EQ(game.Things().WalkerGoesRight(k), model[k].right)
                    << "walker " << k << " after frame " << frame;
            }
        }
        EXPECT_GT(turns, 100) << "the walkers hardly turned: the test shows little";
    }
}

// The order of a frame's checks: the goal, then hurt (spikes before walkers), then the fall, then
// gems and checkpoints; a goal or a restart ends them.
TEST(StageThings, AFramesChecksGoInTheirOrderAndAGoalOrRestartEndsThem) {
    const auto gem = Point(ThingKind::Gem, 100, 100);
    const auto spikes = Spikes(92, 84, 16, 16);
    const auto walker = Point(ThingKind::Walker, 100, 100);
    const GameEvent hurtBySpikes{.kind = EventKind::Restart, .cause = RestartCause::Spikes};
    struct Case {
        const char* what;
        std::vector<StageThing> things;
        std::optional<Rect> goal;
        std::vector<GameEvent> events;
    };
    for (const Case& c : {
             Case{"the goal before spikes and gems", {spikes, gem}, Rect{90, 80, 4, 4}, {{.kind = EventKind::Goal}}},
             Case{"spikes before a walker", {walker, spikes}, std::nullopt, {hurtBySpikes}},
             Case{"hurt before a gem", {gem, spikes}, std::nullopt, {hurtBySpikes}},
             Case{"gems before checkpoints, in the map's order",
                  {Point(ThingKind::Checkpoint, 96, 100), gem, Point(ThingKind::Gem, 104, 100)},
                  std::nullopt,
                  {{.kind = EventKind::Gem, .thing = 1},
                   {.kind = EventKind::Gem, .thing = 2},
                   {.kind = EventKind::Checkpoint, .thing = 0}}},
             Case{"of two checkpoints the later counts",
                  {Point(ThingKind::Checkpoint, 96, 100), Point(ThingKind::Checkpoint, 104, 100)},
                  std::nullopt,
                  {{.kind = EventKind::Checkpoint, .thing = 1}}},
         }) {
        SCOPED_TRACE(c.what);
        Game game(Stage(c.things, c.goal));
        HoldFor1Frame(game, 84, 70);
        EXPECT_EQ(Events(game), c.events);
    }

    // A shot removes a walker before it can hurt him; of the things a shot overlaps, the first in
    // the map's order goes, and the next shot takes the next.
    Game shotFirst(Stage({Point(ThingKind::Target, 100, 100), Point(ThingKind::Target, 101, 100), walker}));
    for (int k = 0; k < 3; ++k) {
        shotFirst.Shoot();
        AttackObj& shot = *shotFirst.Shots().back();
        shot.FX = 76.0f;
        shot.X = 76;
        shot.FY = 70.0f;
        shot.Y = 70;
    }
    HoldFor1Frame(shotFirst, 84, 70);
    EXPECT_EQ(Events(shotFirst), (std::vector<GameEvent>{{.kind = EventKind::TargetBroken, .thing = 0},
                                                         {.kind = EventKind::TargetBroken, .thing = 1},
                                                         {.kind = EventKind::WalkerRemoved, .thing = 2}}));
    EXPECT_EQ(shotFirst.ShotCount(), 0u);
}

// Restarts: from a checkpoint the run goes on (its clock, its gems), from the start a new run
// begins; the walkers go back either way; the camera is on him in the restart's own frame.
TEST(StageThings, ARestartGoesOnFromTheCheckpointOrBeginsANewRun) {
    const std::vector<StageThing> things = {Point(ThingKind::Gem, 40, 100), Point(ThingKind::Checkpoint, 40, 150),
                                            Point(ThingKind::Walker, 200, 208), Spikes(200, 200, 16, 16),
                                            Point(ThingKind::Target, 300, 200)};
    std::vector<std::string> floored(13, std::string(20, '.'));
    floored.push_back(std::string(20, '#'));
    Game game(Stage(things, Rect{10, 10, 4, 4}, floored));
    HoldFor1Frame(game, 24, 70);  // the gem
    HoldFor1Frame(game, 24, 110); // the checkpoint
    EXPECT_EQ(Events(game), (std::vector<GameEvent>{{.kind = EventKind::Checkpoint, .thing = 1}}));
    HoldFor1Frame(game, 24, 110); // again: it already is the place of restarts
    EXPECT_TRUE(Events(game).empty());
    for (int f = 0; f < 5; ++f) game.Update(Keys{});
    EXPECT_EQ(game.Things().WalkerBox(2)->x, 192 - 8) << "the walker has walked";
    HoldFor1Frame(game, 184, 180); // the spikes
    EXPECT_EQ(Events(game), (std::vector<GameEvent>{{.kind = EventKind::Restart, .cause = RestartCause::Spikes}}));
    EXPECT_EQ(game.Player().X, 40 - 16);
    EXPECT_EQ(game.Player().Y, 150 - 32);
    EXPECT_EQ(game.LastCamera(), PlaceCamera(24, 118, 320, 224)) << "the camera on him at once";
    EXPECT_EQ(game.RunFrames(), 9u) << "the run goes on";
    EXPECT_FALSE(game.Things().Live(0)) << "the gem stays collected";
    EXPECT_EQ(game.Things().WalkerBox(2)->x, 192) << "the walker is back at its place";

    // The goal: the run's results, then a new run from the start with every thing back.
    HoldFor1Frame(game, 0, 0);
    EXPECT_EQ(Events(game), (std::vector<GameEvent>{{.kind = EventKind::Goal}}));
    EXPECT_EQ(game.LastResult(), (Game::RunResult{10, 1, 1, 0, 1}));
    EXPECT_EQ(game.BestRun(), 10u);
    EXPECT_TRUE(game.Things().Live(0));
    EXPECT_EQ(game.Player().X, 300 - 16);
    EXPECT_EQ(game.LastCamera(), PlaceCamera(284, 28, 320, 224));
    // Hurt now, with no checkpoint touched in this run: a new run from the start.
    HoldFor1Frame(game, 24, 70);
    HoldFor1Frame(game, 184, 180);
    EXPECT_EQ(game.RunFrames(), 0u);
    EXPECT_TRUE(game.Things().Live(0)) << "a new run: the gem is back";
    EXPECT_EQ(game.Player().X, 300 - 16);
}

// kelvane-replay's line for each restart: where he starts again and why.
TEST(StageThings, TheReplaysLinesTellWhereAndWhyHeRestarts) {
    struct Case {
        std::vector<StageThing> things;
        std::int32_t x, y;
        const char* line;
    };
    for (const Case& c : {
             Case{{Point(ThingKind::Walker, 100, 100)}, 84, 70, "restart at the start: hurt by a walker"},
             Case{{Spikes(92, 84, 16, 16), Point(ThingKind::Walker, 100, 100)},
                  84,
                  70,
                  "restart at the start: hurt by spikes"},
             Case{{}, 84, 224, "restart at the start: fell below the stage"},
         }) {
        Game game(Stage(c.things));
        HoldFor1Frame(game, c.x, c.y);
        ASSERT_EQ(game.Events().size(), 1u) << c.line;
        EXPECT_EQ(DescribeEvent(game.Events()[0], game), c.line);
    }
    Game atCheckpoint(Stage({Point(ThingKind::Checkpoint, 40, 150), Spikes(200, 150, 16, 16)}));
    HoldFor1Frame(atCheckpoint, 24, 118);
    EXPECT_EQ(DescribeEvent(atCheckpoint.Events()[0], atCheckpoint),
              "checkpoint 0 at (40, 150) touched: the place of restarts");
    HoldFor1Frame(atCheckpoint, 184, 130);
    EXPECT_EQ(DescribeEvent(atCheckpoint.Events()[0], atCheckpoint), "restart at the checkpoint: hurt by spikes");
}

// On a player's stage a shot ends once its box lies wholly outside the view, above and below too;
// the built-in stage keeps its own rule (only beyond the left and right, 32 pixels out).
TEST(StageThings, AShotEndsOnceWhollyOutsideTheViewOnAnySide) {
    for (const auto& [y, alive] :
         {std::pair{-32, false}, std::pair{-31, true}, std::pair{223, true}, std::pair{224, false}}) {
        Game game(Stage({}));
        game.Update(Keys{});
        ASSERT_EQ(game.LastCamera().CamY, 0);
        game.Shoot();
        game.Shots().back()->FY = static_cast<float>(y);
        game.Shots().back()->Y = y;
        game.Update(Keys{});
        EXPECT_EQ(game.ShotCount(), alive ? 1u : 0u) << y;
    }
}

// The stage's rules for its things, marks and limits, from every reader.
TEST(StageThings, ThingsOutsideTheStageOrPastTheLimitOrAStartOnTheGoalAreRefused) {
    const auto check = [](StageMarks marks) {
        PlayerStageData stage{StageFromText(std::vector<std::string>(14, std::string(16, '.'))), std::move(marks),
                              "t.tmj"};
        try {
            CheckPlayerStage(stage);
        } catch (const DataFileError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    struct Case {
        StageThing thing;
        bool inside;
    };
    for (const Case& c : {
             Case{Point(ThingKind::Gem, 8, 16), true},
             Case{Point(ThingKind::Gem, 7, 16), false},
             Case{Point(ThingKind::Gem, 248, 224), true},
             Case{Point(ThingKind::Gem, 249, 224), false},
             Case{Point(ThingKind::Gem, 100, 15), false},
             Case{Point(ThingKind::Gem, 100, 225), false},
             Case{Point(ThingKind::Checkpoint, 8, 32), true},
             Case{Point(ThingKind::Checkpoint, 8, 31), false},
             Case{Spikes(0, 0, 256, 224), true},
             Case{Spikes(0, 0, 257, 224), false},
             Case{Spikes(-1, 0, 10, 10), false},
             Case{Spikes(10, 10, 0, 5), false},
         }) {
        StageMarks marks;
        marks.things = {c.thing};
        const std::string problem = check(marks);
        EXPECT_EQ(problem.empty(), c.inside) << DescribeThing(c.thing) << ": " << problem;
        if (!c.inside) {
            EXPECT_EQ(problem.rfind("t.tmj: " + DescribeThing(c.thing), 0), 0u) << problem;
        }
    }
    StageMarks full;
    full.things.assign(kMaxStageThings, Point(ThingKind::Gem, 100, 100));
    EXPECT_EQ(check(full), "");
    full.things.push_back(Point(ThingKind::Gem, 100, 100));
    EXPECT_NE(check(full).find("holds 1025 things; a stage holds at most 1024"), std::string::npos);

    // The start's frame (columns x - 16 .. x + 15, rows y - 32 .. y - 1) touching the goal.
    for (const auto& [goal, touches] : {std::pair{Rect{115, 68, 0, 0}, true}, std::pair{Rect{116, 80, 0, 0}, false},
                                        std::pair{Rect{84, 99, 0, 0}, true}, std::pair{Rect{116, 100, 0, 0}, false},
                                        std::pair{Rect{83, 80, 0, 0}, false}, std::pair{Rect{70, 50, 14, 10}, false},
                                        std::pair{Rect{70, 50, 15, 19}, true}})
        EXPECT_EQ(check(StageMarks{StagePoint{100, 100}, goal}).find("touches the goal") != std::string::npos, touches)
            << goal.x << ", " << goal.y;
}

std::string ThingsJson(const std::string& objects) {
    std::string gids;
    for (int k = 0; k < 16 * 14; ++k) gids += k ? ",0" : "0";
    return R"({"type": "map", "orientation": "orthogonal", "width": 16, "height": 14, "tilewidth": 16,
 "tileheight": 16, "tilesets": [{"firstgid": 1, "tilewidth": 16, "tileheight": 16, "tilecount": 32}],
 "layers": [{"type": "tilelayer", "name": "stage", "width": 16, "height": 14, "data": [)" +
           gids + R"(]}, {"type": "objectgroup", "name": "things", "objects": [)" + objects + "]}]}";
}

// A thing by its class (type in JSON, class in Tiled 1.9) or else its name, in any capitals; a
// class that is set decides. Errors name the file, the object and the rule.
TEST(StageThings, TiledMapsGiveThingsByClassOrNameAndRefuseBadOnesByObject) {
    struct Case {
        std::string object;
        std::vector<StageThing> things; // empty with a problem: refused
        const char* problem;
    };
    const std::string at = R"("id": 7, "x": 100, "y": 100)";
    for (const Case& c : {
             Case{R"({"name": "gem", "point": true, )" + at + "}", {Point(ThingKind::Gem, 100, 100)}, nullptr},
             Case{R"({"name": "x", "type": "GEM", "point": true, )" + at + "}",
                  {Point(ThingKind::Gem, 100, 100)},
                  nullptr},
             Case{R"({"name": "x", "class": "Target", "point": true, )" + at + "}",
                  {Point(ThingKind::Target, 100, 100)},
                  nullptr},
             Case{R"({"name": "gem", "type": "decoration", "point": true, )" + at + "}", {}, nullptr},
             Case{R"({"name": "spikes", )" + at + R"(, "width": 31.6, "height": 8.4})",
                  {Spikes(100, 100, 32, 8)},
                  nullptr},
             Case{R"({"name": "walker", "point": true, )" + at +
                      R"(, "properties": [{"name": "direction", "type": "string", "value": "Right"}]})",
                  {Point(ThingKind::Walker, 100, 100, true)},
                  nullptr},
             Case{R"({"name": "walker", "point": true, )" + at +
                      R"(, "properties": [{"name": "direction", "type": "string", "value": "up"}]})",
                  {},
                  "e.tmj: the walker (object 7): its direction is \"up\"; a walker's direction is left or right"},
             Case{R"({"name": "gem", )" + at + R"(, "width": 16, "height": 16})",
                  {},
                  "e.tmj: the gem (object 7): it is a rectangle; a gem is a point"},
             Case{R"({"name": "spikes", "point": true, )" + at + "}",
                  {},
                  "e.tmj: the spikes (object 7): it is a point; spikes are a rectangle"},
             Case{R"({"name": "checkpoint", "point": true, "id": 7, "x": 100, "y": 20})",
                  {},
                  "e.tmj: the checkpoint (object 7): at (100, 20), its box, 16 x 32 pixels from (92, -12), does not "
                  "lie wholly inside the stage, 256 x 224 pixels"},
         }) {
        SCOPED_TRACE(c.object);
        const auto read = [&] { return StageFromTiled(ParseTiledJson(ThingsJson(c.object), "e.tmj"), "e.tmj"); };
        if (c.problem) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const DataFileError& e) {
                EXPECT_EQ(std::string(e.what()), c.problem);
            }
        } else {
            EXPECT_EQ(read().marks.things, c.things);
        }
    }
    std::string many;
    for (int k = 0; k <= 1024; ++k)
        many += (k ? "," : "") + std::string(R"({"name": "gem", "point": true, "x": 100, "y": 100, "id": )") +
                std::to_string(k + 1) + "}";
    try {
        StageFromTiled(ParseTiledJson(ThingsJson(many), "e.tmj"), "e.tmj");
        ADD_FAILURE() << "1025 things read";
    } catch (const DataFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("e.tmj: the gem (object 1025): the map holds more than 1024 things", 0),
                  0u)
            << e.what();
    }
}

// The things and the goal in the picture, from the art's fixed colours (assets/things.art.txt):
// over the stage, under the shots; a walker going right mirrored; spikes repeated and cut at their
// rectangle's edge; a checkpoint lit once touched.
TEST(StageThings, TheThingsAndTheGoalAreDrawnOverTheStageAndUnderTheShots) {
    constexpr Rgb black{0, 0, 0}, outline{0x1c, 0x1c, 0x24}, gemLight{0xb8, 0xf4, 0xff}, eye{0xf4, 0xf0, 0xff},
        steel{0xd8, 0xdd, 0xe6}, body{0xc7, 0xa6, 0xff}, flag{0xff, 0xd8, 0x4a}, frameInner{0xe8, 0x87, 0x3a},
        unlit{0x3a, 0x3a, 0x48};
    Game game(Stage({Point(ThingKind::Gem, 100, 100), Point(ThingKind::Walker, 160, 100, true),
                     Point(ThingKind::Walker, 200, 100), Spikes(0, 200, 20, 10), Point(ThingKind::Checkpoint, 60, 208),
                     Point(ThingKind::Gem, 240, 60)},
                    Rect{40, 100, 0, 0}));
    game.Shoot();
    AttackObj& shot = *game.Shots().back(); // its core, columns 12..19 and rows 16..21, on the gem's
    shot.X = 230 - 14;
    shot.Y = 47 - 18;
    game.Render(); // before the first frame: the camera at (0, 0)
    const Bitmap& b = game.BackBuffer();
    const struct {
        int x, y;
        Rgb colour;
    } pixels[] = {
        {92, 84, black},        {95, 87, outline},    {96, 87, gemLight}, // the gem's box from (92, 84)
        {152 + 11, 88, eye},    {152 + 4, 88, body},                      // the walker going right, mirrored
        {192 + 4, 88, eye},     {192 + 11, 88, body},                     // and the one going left
        {0, 209, steel},        {16, 209, steel},     {20, 209, black},   {0, 210, black}, // the spikes
        {42, 73, flag},         // the flag, foot at (40, 100)
        {59, 177, unlit},       // the checkpoint
        {230, 47, kShotColour}, // the shot over a gem
    };
    for (const auto& p : pixels) EXPECT_EQ(b.pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;

    HoldFor1Frame(game, 44, 176); // touches the checkpoint: lit
    const Camera cam = game.LastCamera();
    game.Render();
    EXPECT_EQ(game.BackBuffer().pixel(59 - cam.CamX, 177 - cam.CamY), flag) << "lit";

    // A rectangle goal: two rings along the inside of its edges.
    Game framed(Stage({}, Rect{10, 10, 30, 20}));
    framed.Render();
    EXPECT_EQ(framed.BackBuffer().pixel(10, 10), flag);
    EXPECT_EQ(framed.BackBuffer().pixel(39, 29), flag);
    EXPECT_EQ(framed.BackBuffer().pixel(11, 11), frameInner);
    EXPECT_EQ(framed.BackBuffer().pixel(12, 12), black);
    EXPECT_EQ(framed.BackBuffer().pixel(40, 10), black);
}

TEST(StageThings, TheClockShowsMinutesSecondsAndHundredths) {
    for (const auto& [frames, text] : {std::pair{0, "0:00.00"}, std::pair{1, "0:00.02"}, std::pair{59, "0:00.98"},
                                       std::pair{60, "0:01.00"}, std::pair{3599, "0:59.98"}, std::pair{3600, "1:00.00"},
                                       std::pair{3723, "1:02.05"}, std::pair{36000, "10:00.00"}})
        EXPECT_EQ(ClockText(static_cast<std::uint64_t>(frames)), text) << frames;
}

// The top of the picture: the clock alone, the counts where the stage has gems or targets, the best
// time at the right after a goal; the banner for 120 frames from the goal's.
TEST(StageThings, TheClockCountsBestAndBannerShowOnThePicture) {
    constexpr Rgb text{255, 250, 230}, gold{255, 216, 74}, bannerFill{24, 28, 48};
    // The rightmost column of the top 12 rows holding a pixel of `colour`; -1 for none.
    const auto rightmost = [](const Bitmap& b, Rgb colour) {
        int last = -1;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < b.width(); ++x)
                if (b.pixel(x, y) == colour) last = std::max(last, x);
        return last;
    };
    Game plain(Stage({}, Rect{100, 150, 4, 4}));
    plain.Render();
    const int clockEnd = rightmost(plain.BackBuffer(), text);
    EXPECT_GT(clockEnd, 10);
    EXPECT_LT(clockEnd, 60) << "the clock alone";
    EXPECT_EQ(rightmost(plain.BackBuffer(), gold), -1) << "no best time before a goal";

    Game counted(Stage({Point(ThingKind::Gem, 100, 100), Point(ThingKind::Target, 150, 100)}, Rect{10, 10, 4, 4}));
    counted.Render();
    EXPECT_GT(rightmost(counted.BackBuffer(), text), clockEnd + 60) << "gems n/N and targets n/N follow it";

    HoldFor1Frame(plain, 90, 130); // the goal
    ASSERT_TRUE(plain.LastResult());
    for (std::uint64_t f = 0; f <= kBannerFrames; ++f) {
        plain.Render();
        EXPECT_GT(rightmost(plain.BackBuffer(), gold), 200) << "the best time at the right";
        EXPECT_EQ(plain.BackBuffer().pixel(128, 74) == bannerFill, f < kBannerFrames) << "frame " << f;
        plain.Update(Keys{});
    }
}

// The game's painter keeps each text as a sprite: the same pixels as DrawHud's text drawn anew,
// as texts change from frame to frame.
TEST(StageThings, TheHudsSpritesGiveDrawHudsPixels) {
    HudPainter painter;
    for (const HudState& hud :
         {HudState{0, std::nullopt, 0, 3, 0, 0, std::nullopt}, HudState{3723, 582, 2, 3, 1, 4, std::nullopt},
          HudState{3724, 581, 3, 3, 1, 4, RunResult{581, 3, 3, 1, 4}},
          HudState{99999, 581, 0, 0, 7, 12, std::nullopt}}) {
        Bitmap painted(kViewWidth, kViewHeight), drawn(kViewWidth, kViewHeight);
        painted.fill(Rgb{40, 90, 30});
        drawn.fill(Rgb{40, 90, 30});
        Background unused;
        painter.Draw(painted, hud, unused);
        DrawHud(drawn, hud, unused);
        EXPECT_TRUE(painted == drawn) << hud.runFrames;
    }
}

// Every picture of long random runs on stages full of things, against the same picture drawn anew
// from nothing: the stage's tiles, then each thing still there in the map's order (its art as a
// masked sprite), the goal under them, the shots, the hero and DrawHud's texts. The game draws the
// goal and the things that stay put into the stage's image, draws them again in their columns when
// a gem or target goes or comes back or a checkpoint lights, draws those over walkers again, and
// leaves unchanged texts where they are: so gems collected, targets broken, checkpoints lit and
// runs begun anew under a still camera and a moving one, with things overlapping walkers' ways and
// each other before and after them in the map's order, on a stage cut into bands and on one
// narrower than the view (a whole image).
TEST(StageThings, EveryPictureIsTheOneDrawnAnewFromNothing) {
    const ThingArt& art = BuiltInThingArt();
    struct World {
        const char* name;
        int columns;
        std::optional<Rect> goal;
    };
    for (const World& world :
         {World{"banded", 48, Rect{700, 150, 40, 42}}, World{"narrow", 12, Rect{150, 170, 0, 0}}}) {
        std::vector<std::string> rows(14, std::string(static_cast<std::size_t>(world.columns), '.'));
        rows[12] = rows[13] = std::string(static_cast<std::size_t>(world.columns), '#');
        rows[8] = std::string(2, '.') + std::string(static_cast<std::size_t>(world.columns / 2), '#') +
                  std::string(static_cast<std::size_t>(world.columns - 2 - world.columns / 2), '.');
        const int width = world.columns * 16;
        std::vector<StageThing> things;
        std::mt19937 place(7);
        const auto at = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(place); };
        for (int k = 0; k < std::max(width / 20, 30); ++k) { // crowded on the narrow stage
            const int x = at(8, width - 9);
            switch (k % 6) {
            case 0: things.push_back(Point(ThingKind::Walker, x, 192, k % 4 == 0)); break;
            case 1: things.push_back(Point(ThingKind::Gem, x, at(150, 192))); break;
            case 2: things.push_back(Point(ThingKind::Target, x, at(150, 192))); break;
            case 3: things.push_back(Point(ThingKind::Checkpoint, x, 192)); break;
            case 4: things.push_back(Point(ThingKind::Walker, std::min(x, 16 + width / 2 - 8), 128)); break;
            default: things.push_back(Spikes(std::min(x, width - 40), at(100, 176), 24 + k % 3 * 5, 9)); break;
            }
        }
        StageMarks marks{StagePoint{40, 192}, world.goal};
        marks.things = things;
        Game game(GameData{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(rows), std::move(marks)});
        Bitmap stageImage(game.StageImageWidth(), game.StageImageHeight());
        RenderStage(stageImage, game.Map(), game.TileSheet());

        std::mt19937 rng(99);
        std::uniform_int_distribution<int> hold(1, 30), bits(0, 31), percent(0, 99);
        Keys keys;
        int left = 0, still = 0;
        std::map<EventKind, int> seen;
        std::optional<Camera> last;
        for (int frame = 1; frame <= 6000; ++frame) {
            if (--left <= 0) {
                const int b = bits(rng);
                keys = Keys{(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0};
                left = hold(rng);
            }
            if (percent(rng) < 2) { // off to a thing, as if he had run there
                const StageThing& thing = things[static_cast<std::size_t>(percent(rng)) % things.size()];
                game.Player().SetPX(static_cast<float>(thing.area.x - 16 + percent(rng) % 9 - 4));
                game.Player().SetPY(static_cast<float>(thing.area.y - 32));
            }
            if (percent(rng) < 1 && world.goal) {
                game.Player().SetPX(static_cast<float>(world.goal->x));
                game.Player().SetPY(static_cast<float>(world.goal->y - 20));
            }
            game.Update(keys);
            for (const GameEvent& e : game.Events()) ++seen[e.kind];
            if (percent(rng) < 10) continue; // a frame nobody looks at
            game.Render();
            const Camera cam = game.LastCamera();
            still += last == cam ? 1 : 0;
            last = cam;

            Bitmap expected(kViewWidth, kViewHeight);
            DrawBackground(expected, stageImage, cam);
            Background unused;
            if (world.goal) DrawGoal(expected, cam, *world.goal, art, unused);
            const StageThings& live = game.Things();
            const auto put = [&](ThingArt::Picture picture, int x, int y, int w, int h, Facing facing) {
                Obj obj;
                obj.Image = &art.image[picture];
                obj.Mask = &art.mask[picture];
                DrawSprite(expected, x - cam.CamX - (facing == Facing::Left ? 1 : 0), y - cam.CamY, w, h, obj, 0, 0,
                           facing);
            };
            for (std::size_t i = 0; i < things.size(); ++i) {
                if (!live.Live(i)) continue;
                const StageThing& t = things[i];
                const Rect box = ThingBox(t);
                switch (t.kind) {
                case ThingKind::Spikes:
                    for (int y = t.area.y; y < t.area.y + t.area.h; y += 16)
                        for (int x = t.area.x; x < t.area.x + t.area.w; x += 16)
                            put(ThingArt::Spikes, x, y, std::min(16, t.area.x + t.area.w - x),
                                std::min(16, t.area.y + t.area.h - y), Facing::Right);
                    break;
                case ThingKind::Walker: {
                    const Rect w = *live.WalkerBox(i);
                    put(ThingArt::Walker, w.x, w.y, 16, 16, live.WalkerGoesRight(i) ? Facing::Left : Facing::Right);
                    break;
                }
                case ThingKind::Gem: put(ThingArt::Gem, box.x, box.y, 16, 16, Facing::Right); break;
                case ThingKind::Target: put(ThingArt::Target, box.x, box.y, 16, 16, Facing::Right); break;
                case ThingKind::Checkpoint:
                    put(live.Lit(i) ? ThingArt::CheckpointLit : ThingArt::Checkpoint, box.x, box.y, 16, 32,
                        Facing::Right);
                    break;
                }
            }
            for (const auto& shot : game.Shots()) shot->Draw(expected, cam.CamX, cam.CamY);
            game.Player().Draw(expected, cam.CamX, cam.CamY);
            HudState hud{game.RunFrames(),     game.BestRun(),      live.GemsTaken(), live.GemsTotal(),
                         live.TargetsBroken(), live.TargetsTotal(), std::nullopt};
            if (game.LastResult() && game.FramesSinceResult() < kBannerFrames) hud.banner = game.LastResult();
            DrawHud(expected, hud, unused);
            ASSERT_TRUE(expected == game.BackBuffer()) << world.name << ", frame " << frame;
        }
        // What the run was meant to go through did happen.
        EXPECT_GT(still, 1000) << world.name;
        for (const EventKind kind : {EventKind::Gem, EventKind::TargetBroken, EventKind::WalkerRemoved,
                                     EventKind::Checkpoint, EventKind::Restart, EventKind::Goal})
            EXPECT_GT(seen[kind], 2) << world.name << ", event " << static_cast<int>(kind);
    }
}

// The writers keep every thing, in order, for both readers; and the built-in art has every picture.
TEST(StageThings, TiledMapsWrittenAndReadBackKeepTheThings) {
    MapData stage = StageFromText(std::vector<std::string>(14, std::string(16, '.')));
    StageMarks marks{StagePoint{20, 200}, Rect{200, 100, 0, 0}};
    marks.things = {Spikes(0, 208, 48, 16),
                    Point(ThingKind::Gem, 50, 90),
                    Point(ThingKind::Target, 60, 90),
                    Point(ThingKind::Checkpoint, 120, 200),
                    Point(ThingKind::Walker, 140, 208, true),
                    Point(ThingKind::Walker, 160, 208)};
    const std::string json = WriteTiledJson(stage, marks, TilesetImage{}, "w");
    EXPECT_EQ(StageFromTiled(ParseTiledJson(json, "w.tmj"), "w.tmj").marks, marks);
#if KELVANE_HAVE_TMX
    const std::string tmx = WriteTmx(stage, marks, TilesetImage{}, "w");
    EXPECT_EQ(StageFromTiled(ParseTmx(tmx, "w.tmx"), "w.tmx").marks, marks);
    // Tiled 1.9's TMX names the class "class".
    std::string tmx19 = tmx;
    for (std::size_t at = tmx19.find(" type="); at != std::string::npos; at = tmx19.find(" type=", at))
        tmx19.replace(at, 6, " class=");
    EXPECT_EQ(StageFromTiled(ParseTmx(tmx19, "w.tmx"), "w.tmx").marks, marks);
#endif
    const ThingArt& art = BuiltInThingArt();
    for (const Bitmap& picture : art.image) EXPECT_FALSE(picture.empty());
}

} // namespace
} // namespace kelvane::testing
