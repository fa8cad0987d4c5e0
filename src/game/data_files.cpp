/*
 * Turns the bytes a reader callback hands over into a GameData, and checks a player's stage before
 * it takes the map file's place. Both loaders fetch the sheets through one helper and pass an
 * absent file on as an empty result, while bad content leaves as an exception. The player's
 * variant checks size and marks before it reads anything, but the tiles only afterwards, since
 * that test needs the tile sheet's dimensions.
 */
#include "game/data_files.hpp"

#include "gfx/bmp.hpp"
#include "gfx/error.hpp"

namespace kelvane {

namespace {

// The three sheets, in start-up order; false when one has not come yet.
bool LoadSheets(const DataFileReader& read, GameData& data) {
    const auto sheet = [&](const char* name, Bitmap& into) {
        std::optional<DataFile> file = read(name);
        if (file) into = DecodeBmp(file->bytes, file->label);
        return file.has_value();
    };
    // Each && stops at the first absent sheet, so the reader is not called for the rest.
    return sheet(kHeroSheetFile, data.heroSheet) && sheet(kShotSheetFile, data.shotSheet) &&
           sheet(kTileSheetFile, data.tileSheet);
}

std::string Describe(const StagePoint& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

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
    // Integer division counts whole tiles only: a width of 260 pixels passes as 16 columns.
    if (const std::optional<std::string> problem =
            PlayerStageSizeProblem(map.width / kTileSize, map.height / kTileSize))
        throw DataFileError(stage.label, *problem);
    // The far edges are inclusive because a start marks the feet: y equal to the height stands him
    // on the bottom edge.
    if (const std::optional<StagePoint>& start = stage.marks.start;
        start && (start->x < 0 || start->y < 0 || start->x > map.width || start->y > map.height))
        throw DataFileError(stage.label, "the start " + Describe(*start) + " lies outside the stage, " +
                                             std::to_string(map.width) + " x " + std::to_string(map.height) +
                                             " pixels");
    // Refusing negative sizes first makes x + w and y + h below the true far edges.
    if (const std::optional<Rect>& goal = stage.marks.goal; goal && (goal->w < 0 || goal->h < 0))
        throw DataFileError(stage.label, "the goal at " + Describe(StagePoint{goal->x, goal->y}) + " is " +
                                             std::to_string(goal->w) + " x " + std::to_string(goal->h) +
                                             " pixels: a goal's width and height are 0 (a point) or more");
    // A goal may hang over an edge as long as it touches the stage: x = -16 with w = 16 ends at 0
    // and passes, w = 15 does not. The sums are 64-bit because x + w can exceed 32 bits.
    if (const std::optional<Rect>& goal = stage.marks.goal;
        goal && (std::int64_t{goal->x} + goal->w < 0 || std::int64_t{goal->y} + goal->h < 0 || goal->x > map.width ||
                 goal->y > map.height))
        throw DataFileError(stage.label, "the goal at " + Describe(StagePoint{goal->x, goal->y}) +
                                             " lies outside the stage, " + std::to_string(map.width) + " x " +
                                             std::to_string(map.height) + " pixels");
}

std::optional<GameData> LoadGameData(const DataFileReader& read, PlayerStageData stage) {
    CheckPlayerStage(stage);
    GameData data;
    if (!LoadSheets(read, data)) return std::nullopt;
    if (const std::optional<std::string> problem =
            StageTileProblem(stage.stage.map, SheetTileCount(data.tileSheet.width(), data.tileSheet.height())))
        throw DataFileError(stage.label, *problem);
    data.stage = std::move(stage.stage);
    data.playerStage = std::move(stage.marks);
    return data;
}

} // namespace kelvane
