/*
 * Decides whether a grid and its tiles fit the game's limits, and words a run's time for the
 * player. The two problem functions return the reason as text instead of throwing, so that
 * CheckPlayerStage and LoadGameData can add the stage's label in a DataFileError.
 */
#include "game/player_stage.hpp"

namespace kelvane {

std::optional<std::string> PlayerStageSizeProblem(std::int64_t columns, std::int64_t rows) {
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows) + " tiles";
    if (columns < 0 || rows < 0) return "the stage's size, " + size + ", is negative";
    if (columns < kMinStageColumns || rows < kMinStageRows)
        return "the stage is " + size + ", smaller than the view: a stage has at least " +
               std::to_string(kMinStageColumns) + " columns and " + std::to_string(kMinStageRows) + " rows";
    // Both sides are bounded before the product is formed, so it cannot overflow. 1024 x 16 is
    // exactly 16384 and passes; 1024 x 17 fails on the total alone.
    if (columns > kMaxStageColumns || rows > kMaxStageRows || columns * rows > kMaxStageTiles)
        return "the stage is " + size + ", larger than the game supports: at most " + std::to_string(kMaxStageColumns) +
               " columns, " + std::to_string(kMaxStageRows) + " rows and " + std::to_string(kMaxStageTiles) +
               " tiles in all";
    return std::nullopt;
}

std::int64_t SheetTileCount(std::int64_t width, std::int64_t height) {
    // The guard also keeps two negative sizes from multiplying into a positive count. A 256 x 40
    // sheet gives 16 * 2 = 32 tiles.
    return width < kTileSize || height < kTileSize ? 0 : (width / kTileSize) * (height / kTileSize);
}

std::optional<std::string> StageTileProblem(const TileMap& map, std::int64_t sheetTiles) {
    for (int c = 0; c < map.columns(); ++c)
        for (int r = 0; r < map.rows(); ++r)
            if (const std::int32_t tile = map.at(c, r); tile != kEmptyCell && (tile < 0 || tile >= sheetTiles))
                return "the cell at column " + std::to_string(c) + ", row " + std::to_string(r) + " holds the tile " +
                       std::to_string(tile) +
                       (tile >= 0 ? " (gid " + std::to_string(std::int64_t{tile} + 1) + ")" : "") +
                       ", but the tile sheet has " + std::to_string(sheetTiles) + " tiles, 0 to " +
                       std::to_string(sheetTiles - 1);
    return std::nullopt;
}

std::string DescribeRunTime(std::uint64_t frames) {
    // Hundredths of a second, rounded to the nearest: frames * 100 / 60.
    const std::uint64_t hundredths = (frames * 100 + 30) / 60;
    // 1234 frames give 123430 / 60 = 2057, split into 20 and 57. A fraction below 10 needs the
    // padding zero: 61 frames are 1.02 s, not 1.2.
    const std::uint64_t fraction = hundredths % 100;
    return std::to_string(frames) + (frames == 1 ? " frame (" : " frames (") + std::to_string(hundredths / 100) +
           (fraction < 10 ? ".0" : ".") + std::to_string(fraction) + " s)";
}

} // namespace kelvane
