/*
 * Decodes the bytes a reader callback hands over into one GameData, and checks a player's stage
 * before it is accepted. Both loaders share the step for the three sheets and differ in where the
 * stage comes from. An empty result means a file has not come yet, while bad data leaves as an
 * exception. Nothing is kept between calls, so a repeated call starts again from the first sheet.
 */
#include "game/data_files.hpp"

#include "gfx/bmp.hpp"
#include "gfx/error.hpp"

namespace kelvane {

namespace {

// The three sheets, in start-up order; false when one has not come yet.
bool LoadSheets(const DataFileReader& read, GameData& data) {
    // False means only that the reader gave nothing; a decoding error passes through as an
    // exception.
    const auto sheet = [&](const char* name, Bitmap& into) {
        std::optional<DataFile> file = read(name);
        if (file) into = DecodeBmp(file->bytes, file->label);
        return file.has_value();
    };
    // The short-circuit keeps the start-up order: a sheet that has not come stops the requests
    // after it.
    return sheet(kHeroSheetFile, data.heroSheet) && sheet(kShotSheetFile, data.shotSheet) &&
           sheet(kTileSheetFile, data.tileSheet);
}

// Appended piece by piece: a chain of + here sets off a false -Wrestrict in GCC 12.
std::string Describe(const StagePoint& p) {
    std::string text = "(";
    text.append(std::to_string(p.x)).append(", ").append(std::to_string(p.y)).append(")");
    return text;
}

} // namespace

std::optional<GameData> LoadGameData(const DataFileReader& read) {
    GameData data;
    if (!LoadSheets(read, data)) return std::nullopt;
    const std::optional<DataFile> map = read(kMapFile);
    if (!map) return std::nullopt;
    data.stage = ParseMap(map->bytes, map->label);
    return data;
}

void CheckPlayerStage(const PlayerStageData& stage) {
    const MapData& map = stage.stage;
    // Throws, so the first problem found is the one reported, and each check below can count on
    // those above it.
    const auto fail = [&](const std::string& problem) { throw DataFileError(stage.label, problem); };
    const std::string size = std::to_string(map.width) + " x " + std::to_string(map.height) + " pixels";
    if (const std::optional<std::string> problem =
            PlayerStageSizeProblem(map.width / kTileSize, map.height / kTileSize))
        fail(*problem);
    // A mark on the right or bottom border lies where the hero's frame, inside the stage, never
    // reaches.
    if (const std::optional<StagePoint>& start = stage.marks.start;
        start && (start->x < 0 || start->y < 0 || start->x >= map.width || start->y >= map.height))
        fail("the start " + Describe(*start) + " lies outside the stage, " + size +
             ", or on its right or bottom border, where the hero cannot stand");
    // Has to precede the checks that build a box from the goal: 0 x 0 passes as a point, -1 x 16
    // is refused.
    if (const std::optional<Rect>& goal = stage.marks.goal; goal && (goal->w < 0 || goal->h < 0))
        fail("the goal at " + Describe(StagePoint{goal->x, goal->y}) + " is " + std::to_string(goal->w) + " x " +
             std::to_string(goal->h) + " pixels: a goal's width and height are 0 (a point) or more");
    if (const std::optional<Rect>& goal = stage.marks.goal;
        goal && !Touching(GoalBox(*goal), Rect{0, 0, map.width, map.height}))
        fail("the goal at " + Describe(StagePoint{goal->x, goal->y}) + " lies outside the stage, " + size +
             ", or on its right or bottom border, where the hero cannot reach it");
    // Uses the same Touching and GoalBox as the finish test in Game::PlayerStageRules, so the two
    // must change together.
    if (stage.marks.start && stage.marks.goal &&
        Touching(PointBox(stage.marks.start->x, stage.marks.start->y, kHeroFrame, kHeroFrame),
                 GoalBox(*stage.marks.goal)))
        fail("the start " + Describe(*stage.marks.start) +
             " touches the goal: every run would finish where it begins; put them apart");
    // 1024 things pass, 1025 do not. FrameEvents derives its capacity from the same constant: 1024
    // + 16 = 1040 events.
    if (stage.marks.things.size() > kMaxStageThings)
        fail("the stage holds " + std::to_string(stage.marks.things.size()) + " things; a stage holds at most " +
             std::to_string(kMaxStageThings) + " (spikes, gems, targets, checkpoints and walkers)");
    for (const StageThing& thing : stage.marks.things)
        if (const std::optional<std::string> problem = ThingProblem(thing, map.width, map.height))
            fail(DescribeThing(thing) + ": " + *problem);
}

// The stage is taken by value and used up: after an empty result it is gone, so a caller that
// tries again must pass another copy.
std::optional<GameData> LoadGameData(const DataFileReader& read, PlayerStageData stage) {
    CheckPlayerStage(stage);
    GameData data;
    if (!LoadSheets(read, data)) return std::nullopt;
    // Has to wait for the decoded tile sheet, whose size gives the number of tiles a cell may
    // select.
    if (const std::optional<std::string> problem =
            StageTileProblem(stage.stage.map, SheetTileCount(data.tileSheet.width(), data.tileSheet.height())))
        throw DataFileError(stage.label, *problem);
    data.stage = std::move(stage.stage);
    data.playerStage = std::move(stage.marks);
    return data;
}

} // namespace kelvane
