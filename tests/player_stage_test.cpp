// A player's stage: its own extent, the fall back to the start, the start and goal marks, the
// run's time, and the limits. The built-in stage's rules are covered by the other suites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "game/player_stage.hpp"
#include "game/stage.hpp"
#include "game_fixture.hpp"
#include "gfx/bmp.hpp"
#include "gfx/error.hpp"

namespace kelvane::testing {
namespace {

// W columns x H rows with a floor on the bottom row and nothing else.
std::vector<std::string> Floored(int columns, int rows) {
    std::vector<std::string> text(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.'));
    text.back() = std::string(static_cast<std::size_t>(columns), '#');
    return text;
}

std::string HeroRow(const Game& game) {
    std::string row;
    AppendTraceRow(row, 0, game);
    return row;
}

void Steps(Game& game, const Keys& keys, int frames) {
    for (int i = 0; i < frames; ++i) game.StepFrame(keys);
}

const Keys kRight{.Right = true};

TEST(PlayerStage, TheCameraAndTheWalkFollowTheMapsOwnExtent) {
    // 40 x 20 tiles: 640 x 320 pixels. The built-in rules stop him at 480 and keep CamY at 0.
    struct Case {
        bool player;
        std::int32_t lastX, camX, camY;
    };
    for (const Case c : {Case{true, 640 - 32, 640 - 256, 320 - 224}, Case{false, 512 - 32, 512 - 256, 0}}) {
        auto game = MakeGame(Floored(40, 20), c.player ? std::optional<StageMarks>(StageMarks{}) : std::nullopt);
        Steps(*game, kRight, 600);
        EXPECT_EQ(game->Player().X, c.lastX) << c.player;
        game->StepFrame(kRight);
        EXPECT_EQ(game->LastCamera(), (Camera{c.camX, c.camY})) << c.player;
        EXPECT_EQ(game->ExtentWidth(), c.player ? 640 : 512);
    }
}

TEST(PlayerStage, AHeroWhoFallsBelowTheBottomStartsAgainAsAtStartUp) {
    std::vector<std::string> pit = Floored(20, 14);
    pit.back() = std::string(20, '.'); // no floor at all
    auto game = MakeGame(pit, StageMarks{});
    const auto fresh = MakeGame(pit, StageMarks{});
    game->Shoot();
    bool restarted = false;
    for (int i = 0; i < 200 && !restarted; ++i) {
        const std::int32_t before = game->Player().Y;
        game->StepFrame(Keys{});
        restarted = game->Player().Y < before;
        if (!restarted) {
            EXPECT_LT(before, 224) << "he starts again once his frame's top is below the bottom edge";
        }
    }
    ASSERT_TRUE(restarted);
    EXPECT_EQ(HeroRow(*game), HeroRow(*fresh));
    EXPECT_EQ(game->ShotCount(), 0u);
    EXPECT_EQ(game->RunFrames(), 0u);
    EXPECT_FALSE(game->FinishedRun());

    // The built-in stage has no such rule: he falls on.
    auto builtIn = MakeGame(pit);
    Steps(*builtIn, Keys{}, 200);
    EXPECT_GT(builtIn->Player().Y, 224);
}

GameData PitStage(std::int32_t width, std::int32_t height, StageMarks marks) {
    MapData stage = StageFromText(std::vector<std::string>(static_cast<std::size_t>(height / 16),
                                                           std::string(static_cast<std::size_t>(width / 16), '.')));
    stage.width = width;
    stage.height = height;
    return GameData{HeroSheet(), ShotSheet(), TileSheet(), std::move(stage), std::move(marks)};
}

// He starts again once the top of his frame has passed the stage's own bottom edge, which need not
// lie on a whole tile: a pixel above it he stays.
TEST(PlayerStage, TheFallOutLineIsTheStagesOwnBottomEdge) {
    for (const std::int32_t height : {224, 229, 239}) {
        for (const std::int32_t y : {height - 1, height, height + 1}) {
            Game game(PitStage(320, height, StageMarks{StagePoint{100, 80}, std::nullopt}));
            HoldFor1Frame(game, 150, y);
            const bool restarted = y >= height;
            EXPECT_EQ(game.Player().Y, restarted ? 80 - 32 : y) << "stage " << height << " high, hero at " << y;
            EXPECT_EQ(game.Player().X, restarted ? 100 - 16 : 150) << "stage " << height << " high, hero at " << y;
            EXPECT_EQ(game.RunFrames(), restarted ? 0u : 1u) << "stage " << height << " high, hero at " << y;
            const std::vector<GameEvent> fell{{.kind = EventKind::Restart, .cause = RestartCause::Fell}};
            EXPECT_EQ(std::vector<GameEvent>(game.Events().begin(), game.Events().end()),
                      restarted ? fell : std::vector<GameEvent>{})
                << "stage " << height << " high, hero at " << y;
        }
    }
}

// A stage whose size is not whole tiles (stageWidth and stageHeight): the walk and the camera stop
// at its own right and bottom edges, not at its last whole tile's.
TEST(PlayerStage, TheWalkAndTheCameraStopAtTheStagesOwnEdges) {
    MapData stage = StageFromText(Floored(40, 20));
    stage.width = 40 * 16 + 5;
    stage.height = 20 * 16 + 5;
    Game game(GameData{HeroSheet(), ShotSheet(), TileSheet(), stage, StageMarks{}});
    Steps(game, kRight, 600);
    EXPECT_EQ(game.Player().X, 645 - 32);
    game.StepFrame(kRight);
    EXPECT_EQ(game.LastCamera(), (Camera{645 - 256, 325 - 224}));
    EXPECT_EQ(game.ExtentWidth(), 645);
    EXPECT_EQ(game.ExtentHeight(), 325);

    // The camera's place at each side of its limits on such a stage: the hero's frame centred in
    // the view until the view's edge meets the stage's.
    struct Case {
        std::int32_t hero, cam;
    };
    for (const Case c : {Case{112, 0}, Case{113, 1}, Case{500, 388}, Case{501, 389}, Case{502, 389}})
        EXPECT_EQ(PlaceCamera(c.hero, 0, 645, 325).CamX, c.cam) << c.hero;
    for (const Case c : {Case{96, 0}, Case{97, 1}, Case{196, 100}, Case{197, 101}, Case{198, 101}})
        EXPECT_EQ(PlaceCamera(0, c.hero, 645, 325).CamY, c.cam) << c.hero;
}

// His 32 x 32 frame finishes the run when it shares a pixel with the goal (a point goal is one
// pixel); a frame next to it, on any side, does not.
TEST(PlayerStage, TheGoalIsTouchedByAPixelInCommonOnEachSide) {
    struct Case {
        const char* side;
        Rect goal;
        std::int32_t x, y;
        bool finished;
    };
    const Rect box{200, 100, 20, 30}, point{200, 100, 0, 0}, line{200, 100, 0, 30};
    const Case cases[] = {
        {"from the left", box, 169, 100, true},
        {"left of it", box, 168, 100, false},
        {"from the right", box, 219, 100, true},
        {"right of it", box, 220, 100, false},
        {"from above", box, 200, 69, true},
        {"above it", box, 200, 68, false},
        {"from below", box, 200, 129, true},
        {"below it", box, 200, 130, false},
        {"a point from the left", point, 169, 90, true},
        {"left of a point", point, 168, 90, false},
        {"a point from the right", point, 200, 90, true},
        {"right of a point", point, 201, 90, false},
        {"a point from above", point, 190, 69, true},
        {"above a point", point, 190, 68, false},
        {"a point from below", point, 190, 100, true},
        {"below a point", point, 190, 101, false},
        {"a line from the right", line, 200, 100, true},
        {"right of a line", line, 201, 100, false},
    };
    for (const Case& c : cases) {
        Game game(PitStage(320, 224, StageMarks{StagePoint{40, 80}, c.goal}));
        HoldFor1Frame(game, c.x, c.y);
        EXPECT_EQ(game.FinishedRun().has_value(), c.finished) << c.side;
        EXPECT_EQ(game.Player().X, c.finished ? 40 - 16 : c.x) << c.side;
    }
}

TEST(PlayerStage, TheStartMarkPutsHisFeetOnIt) {
    auto game = MakeGame(Floored(20, 14), StageMarks{StagePoint{200, 100}, std::nullopt});
    EXPECT_EQ(game->Player().X, 200 - 16);
    EXPECT_EQ(game->Player().Y, 100 - 32);
    EXPECT_EQ(game->Player().PX, 184.0f);
}

TEST(PlayerStage, TouchingTheGoalFinishesTheRunAndKeepsTheBest) {
    // He starts at x 40 on the floor; the goal lies ahead at x 150, as a point and as a tall
    // rectangle whose left edge is there.
    for (const Rect goal : {Rect{150, 200, 0, 0}, Rect{150, 0, 10, 224}}) {
        auto game = MakeGame(Floored(20, 14), StageMarks{StagePoint{40, 208}, goal});
        std::uint64_t frames = 0;
        std::optional<std::uint64_t> first;
        while (!first && frames < 400) {
            game->StepFrame(kRight);
            ++frames;
            first = game->FinishedRun();
            if (!first) {
                EXPECT_EQ(game->RunFrames(), frames);
            }
        }
        ASSERT_TRUE(first) << goal.w;
        EXPECT_EQ(*first, frames);
        ASSERT_EQ(game->Events().size(), 1u) << "the goal, and no restart besides";
        EXPECT_EQ(game->Events()[0].kind, EventKind::Goal);
        // His frame, 32 wide, reaches x 150 when X passes 118.
        EXPECT_EQ(game->BestRun(), first);
        EXPECT_EQ(game->Player().X, 40 - 16) << "back at the start";
        EXPECT_EQ(game->RunFrames(), 0u);

        game->StepFrame(kRight);
        EXPECT_FALSE(game->FinishedRun()) << "told once, in the frame it happens";
        EXPECT_TRUE(game->Events().empty()) << "the goal's event is the frame's own";

        // A slower second run leaves the best as it was; the time is the run's own.
        Steps(*game, Keys{}, 30);
        std::optional<std::uint64_t> second;
        for (int i = 0; i < 400 && !second; ++i) {
            game->StepFrame(kRight);
            second = game->FinishedRun();
        }
        ASSERT_TRUE(second);
        EXPECT_EQ(*second, *first + 30);
        EXPECT_EQ(game->BestRun(), first);
    }
}

TEST(PlayerStage, SizeLimits) {
    struct Case {
        std::int64_t columns, rows;
        const char* problem; // a part of the message, or null when the size is allowed
    };
    for (const Case c :
         {Case{16, 14, nullptr}, Case{1024, 16, nullptr}, Case{256, 64, nullptr},
          Case{15, 14, "at least 16 columns and 14 rows"}, Case{16, 13, "at least 16 columns"},
          Case{1025, 14, "at most 1024 columns"}, Case{16, 65, "64 rows"}, Case{300, 60, "16384 tiles"},
          Case{565, 29, "16384 tiles"}, Case{512, 32, nullptr}, Case{1024, 14, nullptr}, Case{16, 64, nullptr},
          Case{0, 0, "smaller than the view"}, Case{-16, 14, "is negative"}, Case{16, -1, "is negative"}}) {
        const std::optional<std::string> problem = PlayerStageSizeProblem(c.columns, c.rows);
        if (!c.problem) {
            EXPECT_FALSE(problem) << c.columns << "x" << c.rows << ": " << *problem;
        } else {
            ASSERT_TRUE(problem) << c.columns << "x" << c.rows;
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
            EXPECT_NE(problem->find(std::to_string(c.columns) + " x " + std::to_string(c.rows)), std::string::npos)
                << *problem;
        }
    }
}

TEST(PlayerStage, MarksOutsideTheStageAreErrorsNamingTheFile) {
    struct Case {
        StageMarks marks;
        const char* problem;
    };
    for (const Case& c : {Case{StageMarks{StagePoint{-1, 10}, std::nullopt}, "the start (-1, 10) lies outside"},
                          Case{StageMarks{StagePoint{10, 225}, std::nullopt}, "the start (10, 225)"},
                          Case{StageMarks{std::nullopt, Rect{257, 0, 0, 0}}, "the goal at (257, 0) lies outside"},
                          Case{StageMarks{std::nullopt, Rect{-20, 0, 10, 10}}, "the goal at (-20, 0)"},
                          Case{StageMarks{StagePoint{257, 0}, std::nullopt}, "the start (257, 0) lies outside"},
                          Case{StageMarks{StagePoint{0, -1}, std::nullopt}, "the start (0, -1) lies outside"},
                          Case{StageMarks{std::nullopt, Rect{0, 225, 0, 0}}, "the goal at (0, 225) lies outside"},
                          Case{StageMarks{std::nullopt, Rect{-11, 0, 10, 10}}, "the goal at (-11, 0) lies outside"},
                          Case{StageMarks{std::nullopt, Rect{0, -11, 10, 10}}, "the goal at (0, -11) lies outside"}}) {
        PlayerStageData stage{StageFromText(Floored(16, 14)), c.marks, "my.tmj"};
        try {
            CheckPlayerStage(stage);
            ADD_FAILURE() << c.problem;
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("my.tmj: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    // On the right or bottom border is outside (the hero's frame never reaches it): one pixel in
    // is inside, and a goal that ends on the top or left edge's first pixel still touches the stage.
    for (const StageMarks& marks :
         {StageMarks{StagePoint{255, 223}, Rect{0, 0, 0, 0}}, StageMarks{StagePoint{0, 0}, Rect{255, 223, 0, 0}},
          StageMarks{StagePoint{128, 100}, Rect{-9, -9, 10, 10}}}) {
        PlayerStageData inside{StageFromText(Floored(16, 14)), marks, "e"};
        EXPECT_NO_THROW(CheckPlayerStage(inside)) << marks.start->x << " " << marks.goal->x;
    }
    for (const auto& [marks, problem] :
         {std::pair{StageMarks{StagePoint{256, 100}, std::nullopt}, "the start (256, 100) lies outside the stage"},
          std::pair{StageMarks{StagePoint{100, 224}, std::nullopt}, "on its right or bottom border"},
          std::pair{StageMarks{std::nullopt, Rect{256, 10, 0, 0}}, "the goal at (256, 10) lies outside"},
          std::pair{StageMarks{std::nullopt, Rect{10, 224, 0, 0}}, "the goal at (10, 224) lies outside"},
          std::pair{StageMarks{std::nullopt, Rect{-10, -10, 10, 10}}, "the goal at (-10, -10) lies outside"}}) {
        PlayerStageData stage{StageFromText(Floored(16, 14)), marks, "b.tmj"};
        try {
            CheckPlayerStage(stage);
            ADD_FAILURE() << problem;
        } catch (const DataFileError& e) {
            EXPECT_NE(std::string(e.what()).find(problem), std::string::npos) << e.what();
        }
    }
    // A goal of negative size is named as such, wherever it lies; 0 x 0 is a point.
    for (const Rect& goal : {Rect{10, 10, -1, 0}, Rect{10, 10, 0, -1}, Rect{300, 10, -1, 5}}) {
        SCOPED_TRACE(goal.w);
        PlayerStageData stage{StageFromText(Floored(16, 14)), StageMarks{std::nullopt, goal}, "my.tmj"};
        try {
            CheckPlayerStage(stage);
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& e) {
            EXPECT_NE(std::string(e.what()).find("is " + std::to_string(goal.w) + " x " + std::to_string(goal.h) +
                                                 " pixels: a goal's width and height are 0 (a point) or more"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_NO_THROW(CheckPlayerStage(
        PlayerStageData{StageFromText(Floored(16, 14)), StageMarks{std::nullopt, Rect{10, 10, 0, 0}}, "p"}));
}

// The tiles of a sheet: whole 16 x 16 tiles only, at each edge.
TEST(PlayerStage, ASheetHoldsItsWholeTiles) {
    struct Case {
        std::int64_t width, height, tiles;
    };
    for (const Case& c : {Case{256, 32, 32}, Case{255, 32, 30}, Case{257, 32, 32}, Case{256, 31, 16}, Case{256, 48, 48},
                          Case{16, 16, 1}, Case{15, 16, 0}, Case{16, 15, 0}, Case{0, 0, 0}}) {
        EXPECT_EQ(SheetTileCount(c.width, c.height), c.tiles) << c.width << " x " << c.height;
    }
}

// Every cell is empty or a tile of the sheet (0 to tiles - 1): a Tiled tileset that claims more
// tiles does not make them so. A cell beyond would be solid but never drawn, an invisible wall.
TEST(PlayerStage, EveryCellIsEmptyOrATileOfTheSheet) {
    struct Case {
        std::int32_t tile;
        const char* problem; // nullptr: taken
    };
    for (const Case& c :
         {Case{kEmptyCell, nullptr}, Case{0, nullptr}, Case{31, nullptr},
          Case{32, "the cell at column 3, row 5 holds the tile 32 (gid 33), but the tile sheet has 32 tiles, 0 to 31"},
          Case{-2, "the cell at column 3, row 5 holds the tile -2, but the tile sheet has 32 tiles"},
          Case{99999, "holds the tile 99999 (gid 100000)"}}) {
        SCOPED_TRACE(c.tile);
        MapData stage = StageFromText(Floored(16, 14));
        stage.map.at(3, 5) = c.tile;
        const std::optional<std::string> problem = StageTileProblem(stage.map, 32);
        if (!c.problem) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_TRUE(problem.has_value());
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
        // The game judges a player's stage against the sheet it has read.
        const auto files = [](const std::string& name) -> std::optional<DataFile> {
            const Bitmap sheet = name == kHeroSheetFile   ? HeroSheet()
                                 : name == kShotSheetFile ? ShotSheet()
                                                          : TileSheet();
            return DataFile{name, EncodeBmp(sheet)};
        };
        if (!c.problem) {
            EXPECT_NO_THROW(LoadGameData(files, PlayerStageData{stage, {}, "mine.tmj"}));
        } else {
            try {
                LoadGameData(files, PlayerStageData{stage, {}, "mine.tmj"});
                ADD_FAILURE() << "played";
            } catch (const DataFileError& e) {
                EXPECT_EQ(std::string(e.what()).rfind("mine.tmj: the cell at column 3, row 5", 0), 0u) << e.what();
            }
        }
    }
}

TEST(PlayerStage, RunTimesInFramesAndSeconds) {
    EXPECT_EQ(DescribeRunTime(1234), "1234 frames (20.57 s)");
    EXPECT_EQ(DescribeRunTime(60), "60 frames (1.00 s)");
    EXPECT_EQ(DescribeRunTime(1), "1 frame (0.02 s)");
    EXPECT_EQ(DescribeRunTime(3599), "3599 frames (59.98 s)");
}

} // namespace
} // namespace kelvane::testing
