/*
 * Converts a stage between the bytes of a map file and a TileMap. ParseMap checks the header
 * before it sizes the grid, then fills the cells; EncodeMap writes the same layout back. Both walk
 * the grid row by row, as the file does, and leave it to TileMap::at to find the cell in its
 * column-by-column storage.
 */
#include "game/tile_map.hpp"

#include "gfx/error.hpp"

namespace kelvane {

// cells_ is declared after the two sizes, so its length comes from the clamped values: -3 x 5
// gives an empty grid.
TileMap::TileMap(int columns, int rows)
    : columns_(columns < 0 ? 0 : columns), rows_(rows < 0 ? 0 : rows),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0) {}

namespace {

std::int32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Takes at most the bytes that are left; the missing high-order bytes stay 0.
    std::uint32_t v = 0;
    // An empty cell cut to two bytes, FF FF, reads as 65535 rather than -1, and so counts as
    // solid.
    for (std::size_t k = 0; k < 4 && offset + k < bytes.size(); ++k) v |= std::uint32_t{bytes[offset + k]} << (8 * k);
    return static_cast<std::int32_t>(v);
}

void put_le32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

} // namespace

MapData ParseMap(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() < 8)
        throw DataFileError(name, "not a stage file: " + std::to_string(bytes.size()) +
                                      (bytes.size() == 1 ? " byte" : " bytes") +
                                      ", shorter than the 8-byte header that gives the stage's size");
    MapData data;
    data.width = read_le32(bytes, 0);
    data.height = read_le32(bytes, 4);
    // A header no stage has is what another kind of file (a picture, a text) gives when read as
    // one: say so, with the sizes read.
    const std::int64_t w = data.width, h = data.height;
    // The product is taken in 64 bits. 65536 x 256 just passes, and no accepted stage has more
    // than 65536 cells.
    if (w < 0 || h < 0 || w > kMaxStageSide || h > kMaxStageSide || w * h > kMaxStagePixels)
        throw DataFileError(name, "not a stage file: its header gives a stage of " + std::to_string(w) + " x " +
                                      std::to_string(h) + " pixels; a stage file's gives each side from 0 to " +
                                      std::to_string(kMaxStageSide) + " pixels, at most " +
                                      std::to_string(kMaxStagePixels) + " pixels in all");
    // A partial tile at the right or bottom edge gets no cell: width 40 gives 2 columns, while
    // data.width stays 40.
    const int columns = data.width / kTileSize;
    const int rows = data.height / kTileSize;
    data.map = TileMap(columns, rows);
    std::size_t offset = 8;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, offset += 4) {
            // The cells not reached keep the 0 from the constructor, which is a solid tile, not
            // kEmptyCell.
            if (offset >= bytes.size()) return data;
            data.map.at(c, r) = read_le32(bytes, offset);
        }
    }
    return data;
}

std::vector<std::uint8_t> EncodeMap(std::int32_t width, std::int32_t height, const TileMap& map) {
    std::vector<std::uint8_t> out;
    out.reserve(8 + static_cast<std::size_t>(map.columns()) * static_cast<std::size_t>(map.rows()) * 4);
    // The sizes are written as given; ParseMap rebuilds the same grid only if width / 16 and
    // height / 16 equal the map's columns and rows.
    put_le32(out, width);
    put_le32(out, height);
    for (int r = 0; r < map.rows(); ++r)
        for (int c = 0; c < map.columns(); ++c) put_le32(out, map.at(c, r));
    return out;
}

} // namespace kelvane
