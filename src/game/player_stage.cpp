/*
 * Gives the things of a player's stage their names and boxes, and checks a stage against the
 * game's limits. The three checks share one convention: an empty optional means the stage or thing
 * is accepted, and otherwise the string says which rule is broken, with the numbers. ThingProblem
 * measures the box that ThingBox returns, so a change to a thing's box also changes where it may
 * stand. The functions keep no state.
 */
#include "game/player_stage.hpp"

namespace kelvane {

namespace {
// Indexed by ThingKind's value in both directions, so the order must be the enum's. The names must
// stay in lower case, since SameWord lowers only the word it is given.
constexpr const char* kThingNames[kThingKinds] = {"spikes", "gem", "target", "checkpoint", "walker"};

bool SameWord(std::string_view a, std::string_view b) noexcept {
    // Only the letters A to Z of a are folded, whatever the locale; b is compared as it stands.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) return false;
    }
    return true;
}

// Appended piece by piece: a chain of + here sets off a false -Wrestrict in GCC 12.
std::string Point(std::int64_t x, std::int64_t y) {
    std::string text = "(";
    text.append(std::to_string(x)).append(", ").append(std::to_string(y)).append(")");
    return text;
}
} // namespace

const char* ThingKindName(ThingKind kind) noexcept { return kThingNames[static_cast<int>(kind)]; }

std::optional<ThingKind> ThingKindNamed(std::string_view word) noexcept {
    for (int k = 0; k < kThingKinds; ++k)
        if (SameWord(word, kThingNames[k])) return static_cast<ThingKind>(k);
    return std::nullopt;
}

Rect ThingBox(const StageThing& thing) noexcept {
    // For a gem at (40, 80) the box is 16 x 16 from (32, 64), for a checkpoint there 16 x 32 from
    // (32, 48). The point's own row lies just below the box.
    switch (thing.kind) {
    case ThingKind::Spikes: return thing.area;
    case ThingKind::Checkpoint: return PointBox(thing.area.x, thing.area.y, 16, 32);
    default: return PointBox(thing.area.x, thing.area.y, 16, 16);
    }
}

Rect HurtBox(std::int32_t x, std::int32_t y) noexcept { return Rect{x + 8, y + 8, 16, 24}; }

std::string DescribeThing(const StageThing& thing) {
    std::string text = std::string("the ") + ThingKindName(thing.kind) + " at " + Point(thing.area.x, thing.area.y);
    if (thing.kind == ThingKind::Spikes)
        text += ", " + std::to_string(thing.area.w) + " x " + std::to_string(thing.area.h);
    if (thing.kind == ThingKind::Walker) text += thing.startsRight ? ", going right" : ", going left";
    return text;
}

std::optional<std::string> ThingProblem(const StageThing& thing, std::int32_t width, std::int32_t height) {
    const Rect box = ThingBox(thing);
    // Tested first, because an empty rectangle could pass the bounds test below.
    if (thing.kind == ThingKind::Spikes && (box.w < 1 || box.h < 1))
        return "spikes are a rectangle at least 1 x 1 pixel";
    // The far edges are summed in 64 bits, so a huge rectangle cannot wrap around and seem to fit.
    // A gem at (4, 80) is refused, as its box starts at x = -4.
    if (box.x < 0 || box.y < 0 || std::int64_t{box.x} + box.w > width || std::int64_t{box.y} + box.h > height)
        return "its box, " + std::to_string(box.w) + " x " + std::to_string(box.h) + " pixels from " +
               Point(box.x, box.y) + ", does not lie wholly inside the stage, " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels";
    return std::nullopt;
}

std::optional<std::string> PlayerStageSizeProblem(std::int64_t columns, std::int64_t rows) {
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows) + " tiles";
    if (columns < 0 || rows < 0) return "the stage's size, " + size + ", is negative";
    if (columns < kMinStageColumns || rows < kMinStageRows)
        return "the stage is " + size + ", smaller than the view: a stage has at least " +
               std::to_string(kMinStageColumns) + " columns and " + std::to_string(kMinStageRows) + " rows";
    // The product is formed only once both sides are within their limits, so it cannot overflow.
    // 1024 x 16 tiles is exactly the maximum, and 1024 x 17 is refused.
    if (columns > kMaxStageColumns || rows > kMaxStageRows || columns * rows > kMaxStageTiles)
        return "the stage is " + size + ", larger than the game supports: at most " + std::to_string(kMaxStageColumns) +
               " columns, " + std::to_string(kMaxStageRows) + " rows and " + std::to_string(kMaxStageTiles) +
               " tiles in all";
    return std::nullopt;
}

std::int64_t SheetTileCount(std::int64_t width, std::int64_t height) {
    // Without the guard two negative sizes would multiply to a positive count. A sheet of 256 x 40
    // pixels holds 16 * 2 = 32 tiles.
    return width < kTileSize || height < kTileSize ? 0 : (width / kTileSize) * (height / kTileSize);
}

std::optional<std::string> StageTileProblem(const TileMap& map, std::int64_t sheetTiles) {
    // The message adds the gid, the tile's number plus 1, for tiles that are not negative; the sum
    // is made in 64 bits because the largest tile number would overflow.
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
    // Below 10 it needs a leading zero: 63 frames are 105 hundredths, so "63 frames (1.05 s)" and
    // not "1.5".
    const std::uint64_t fraction = hundredths % 100;
    return std::to_string(frames) + (frames == 1 ? " frame (" : " frames (") + std::to_string(hundredths / 100) +
           (fraction < 10 ? ".0" : ".") + std::to_string(fraction) + " s)";
}

} // namespace kelvane
