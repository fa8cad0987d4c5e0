#pragma once
// A stage the player brings (kelvane --stage FILE) and the rules it adds to the built-in stage's.
// The built-in stage keeps its fixed extent (Game::StageWidth x StageHeight), the fixed start and
// no goal. A player's stage has the extent of its own map, puts a hero who falls below its bottom
// edge back at the start, and may mark a start of its own and a goal: touching the goal finishes
// a run, whose time in frames the game keeps with the best of the session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/events.hpp"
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

// The things a player's stage may hold, each with its own rule in the frame (Game::Update).
enum class ThingKind : std::uint8_t {
    Spikes,     // a rectangle: the hero's hurt box touching it hurts him
    Gem,        // collected (gone) when the hero's frame touches it
    Target,     // broken (gone) by a shot that overlaps it; the shot ends there
    Checkpoint, // the hero's frame touching it makes it the place of his restarts in this run
    Walker,     // walks 1 pixel a frame, turning at walls, edges of the ground and the stage's edges;
                // removed by a shot, it hurts the hero
};
inline constexpr int kThingKinds = 5;

// The thing's name in maps and messages ("spikes", "gem", "target", "checkpoint", "walker").
const char* ThingKindName(ThingKind kind) noexcept;
// The kind a class or name stands for, in any capitals; nothing for any other word.
std::optional<ThingKind> ThingKindNamed(std::string_view word) noexcept;

// One thing on a player's stage, in stage pixels. Spikes cover the rectangle `area`; any other
// thing is placed by a point, (area.x, area.y), the bottom centre of its box (area.w and area.h
// are 0).
struct StageThing {
    ThingKind kind = ThingKind::Gem;
    Rect area;
    bool startsRight = false; // a walker's first steps go right (else left)
    friend bool operator==(const StageThing&, const StageThing&) = default;
};

// The box of a thing at its place: spikes their rectangle; gems, targets and walkers 16 x 16,
// checkpoints 16 x 32, covering columns x - w/2 .. x + w/2 - 1 and rows y - h .. y - 1 of their
// point.
Rect ThingBox(const StageThing& thing) noexcept;
// The box of w x h pixels a point (x, y) gives, as above; the hero's frame is PointBox(start, 32, 32).
inline Rect PointBox(std::int32_t x, std::int32_t y, int w, int h) noexcept { return Rect{x - w / 2, y - h, w, h}; }
// The hero's hurt box in his 32 x 32 frame at (x, y): 16 x 24 at (x + 8, y + 8).
Rect HurtBox(std::int32_t x, std::int32_t y) noexcept;

// "the gem at (40, 80)", "the spikes at (0, 200), 64 x 16", "the walker at (40, 80), going right".
std::string DescribeThing(const StageThing& thing);
// Nothing when the thing may stand on a stage of width x height pixels: its box lies wholly inside
// it (spikes at least 1 x 1). Otherwise the rule it breaks, in words.
std::optional<std::string> ThingProblem(const StageThing& thing, std::int32_t width, std::int32_t height);

// What a player's stage marks on its map, in stage pixels.
struct StageMarks {
    // Where the hero starts: the bottom centre of his 32 x 32 frame, his feet. Without one he
    // starts where he does on the built-in stage.
    std::optional<StagePoint> start;
    // The goal; a point is a goal 0 wide and high. His frame touching it (overlapping it, or a
    // point inside his frame) finishes a run.
    std::optional<Rect> goal;
    // Its things, in the map's object order (at most kMaxStageThings, events.hpp); the
    // initializer lets StageMarks{start, goal} leave them out without a missing-member warning.
    std::vector<StageThing> things = {};
    friend bool operator==(const StageMarks&, const StageMarks&) = default;
};

// The goal's box: its rectangle, a point goal the one pixel at its point.
inline Rect GoalBox(const Rect& goal) noexcept {
    return Rect{goal.x, goal.y, goal.w > 0 ? goal.w : 1, goal.h > 0 ? goal.h : 1};
}
// The hero's frame is kHeroFrame x kHeroFrame pixels (vantor.hpp's kHeroFrameSize).
inline constexpr int kHeroFrame = 32;

// How many frames a run took, in seconds at 60 frames a second, for the player: "1234 frames
// (20.57 s)".
std::string DescribeRunTime(std::uint64_t frames);

} // namespace kelvane
