#pragma once
// A stage the player brings (kelvane --stage FILE) and the rules it adds to the built-in stage's.
// The built-in stage keeps its fixed extent (Game::StageWidth x StageHeight), the fixed start and
// no goal. A player's stage has the extent of its own map, puts a hero who falls below its bottom
// edge back at the start, and may mark a start of its own and a goal: touching the goal finishes
// a run, whose time in frames the game keeps with the best of the session.
#include <cstdint>
#include <optional>
#include <string>

#include "game/tile_map.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

// A player's stage is at least the view (16 x 14 tiles) and at most 1024 columns, 64 rows and
// 16384 tiles in all. The bound on the tiles keeps the stage image (12 MiB at most) and the bands
// the view is copied from (about three times the image) under 48 MiB together.
inline constexpr int kMinStageColumns = 16;
inline constexpr int kMinStageRows = 14;
inline constexpr int kMaxStageColumns = 1024;
inline constexpr int kMaxStageRows = 64;
inline constexpr std::int64_t kMaxStageTiles = 16384;

// Nothing when a grid of columns x rows may be a player's stage; otherwise why not, in words that
// name the limit.
std::optional<std::string> PlayerStageSizeProblem(std::int64_t columns, std::int64_t rows);

// The tiles a tile sheet of width x height pixels holds: 16 x 16 each, 16 to a row, a part tile at
// the right or bottom edge none.
std::int64_t SheetTileCount(std::int64_t width, std::int64_t height);

// Nothing when every cell of the grid is empty or a tile of a sheet of `sheetTiles` tiles;
// otherwise the first cell (column by column) that is not, in words. A cell beyond the sheet would
// be solid but never drawn: an invisible wall.
std::optional<std::string> StageTileProblem(const TileMap& map, std::int64_t sheetTiles);

struct StagePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const StagePoint&, const StagePoint&) = default;
};

// What a player's stage marks on its map, in stage pixels.
struct StageMarks {
    // Where the hero starts: the bottom centre of his 32 x 32 frame, his feet. Without one he
    // starts where he does on the built-in stage.
    std::optional<StagePoint> start;
    // The goal; a point is a goal 0 wide and high. His frame touching it (overlapping it, or a
    // point inside his frame) finishes a run.
    std::optional<Rect> goal;
    friend bool operator==(const StageMarks&, const StageMarks&) = default;
};

// How many frames a run took, in seconds at 60 frames a second, for the player: "1234 frames
// (20.57 s)".
std::string DescribeRunTime(std::uint64_t frames);

} // namespace kelvane
