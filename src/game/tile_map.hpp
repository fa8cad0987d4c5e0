#pragma once
// The stage map: a grid of tile numbers read from the map file.
//
// File layout, all little-endian signed 32-bit: W (stage width in pixels), H (height in pixels),
// then (W div 16) * (H div 16) cells row after row from the top, each row left to right.
// -1 is an empty cell; any other value is a tile number and solid.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

inline constexpr std::int32_t kEmptyCell = -1;
inline constexpr int kTileSize = 16;

// The largest stage a map file may ask for, checked before anything is allocated: each side at
// most 65536 pixels and the whole stage image at most 16 Mi pixels (48 MiB at 24 bits).
inline constexpr std::int64_t kMaxStageSide = 65536;
inline constexpr std::int64_t kMaxStagePixels = std::int64_t{1} << 24;

class TileMap {
public:
    TileMap() = default;
    TileMap(int columns, int rows); // every cell 0

    int columns() const noexcept { return columns_; }
    int rows() const noexcept { return rows_; }

    // Cell (column, row); both must lie inside the grid.
    std::int32_t& at(int column, int row) noexcept { return cells_[index(column, row)]; }
    std::int32_t at(int column, int row) const noexcept { return cells_[index(column, row)]; }

    bool contains(int column, int row) const noexcept {
        return column >= 0 && row >= 0 && column < columns_ && row < rows_;
    }
    // A probe of the grid: true for a solid cell; a cell outside the grid counts as empty.
    bool solid(int column, int row) const noexcept { return contains(column, row) && at(column, row) != kEmptyCell; }

    friend bool operator==(const TileMap&, const TileMap&) = default;

private:
    std::size_t index(int column, int row) const noexcept {
        return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(row);
    }
    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::int32_t> cells_; // column by column: Map[column][row]
};

// What a map file holds: the stage size in pixels and the grid.
struct MapData {
    std::int32_t width = 0;
    std::int32_t height = 0;
    TileMap map;
};

// Parses a map file held in memory. A file that ends inside the cells leaves the missing cells 0
// (a cell cut short takes the bytes that are there as its low-order bytes); data after the last
// cell is ignored. A file shorter than its 8-byte header, a negative width or height, or a stage
// larger than the limits above raises DataFileError naming `name`.
MapData ParseMap(std::span<const std::uint8_t> bytes, const std::string& name);

// Encodes a stage size and grid as a map file.
std::vector<std::uint8_t> EncodeMap(std::int32_t width, std::int32_t height, const TileMap& map);

} // namespace kelvane
