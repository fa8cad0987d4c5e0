#pragma once
// Tiled maps (.tmj and .json in JSON, .tmx in XML) as player's stages, read and written.
//
// A stage is one orthogonal tile layer of 16 x 16 tiles over the tile sheet: tile number n is the
// gid n + first gid of the tileset (1 for the one we write), gid 0 an empty cell. A point object
// named "start" in an object layer marks the hero's start, and one named "goal", a point or a
// rectangle, the goal. The things (player_stage.hpp) are objects in any object layer known by
// their class, or without one by their name, in any capitals: spikes a rectangle, the others a
// point; a walker's string property "direction" is left (the default) or right. Objects of other
// classes and names are left alone. Everything else Tiled can express is refused by name: several tile layers,
// other layer kinds, infinite maps, other orientations or tile sizes, external tilesets, flipped
// or rotated tiles, a gid beyond the tileset, zstd compression.
//
// Both readers fill one TiledMap; StageFromTiled holds every rule of what a stage may be, for
// every host (a page may build the TiledMap from its own parsers).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data_files.hpp"

namespace kelvane {

// A Tiled map as read, before any of the stage's rules.
struct TiledMap {
    std::string orientation;
    bool infinite = false;
    std::int64_t width = 0; // in tiles
    std::int64_t height = 0;
    std::int64_t tileWidth = 0;
    std::int64_t tileHeight = 0;
    // The map's "stageWidth" and "stageHeight" properties: the stage's size in pixels where it is
    // not a whole number of tiles (a stage data file may say so).
    std::optional<std::int64_t> stageWidth;
    std::optional<std::int64_t> stageHeight;
    // The map's string property "name": the stage's name for players (stage_name.hpp). A reader
    // refuses a "name" property of another type itself; StageFromTiled judges the text.
    std::optional<std::string> name;

    struct Tileset {
        std::int64_t firstGid = 0;
        std::optional<std::string> source; // an external tileset file
        std::int64_t tileWidth = 0;
        std::int64_t tileHeight = 0;
        std::optional<std::int64_t> columns;
        std::int64_t tileCount = 0;
    };
    std::vector<Tileset> tilesets;

    struct Layer {
        std::string kind; // "tilelayer", "objectgroup", or any other kind met
        std::string name;
        std::int64_t width = 0;
        std::int64_t height = 0;
        bool chunked = false;            // an infinite map's chunks
        std::vector<std::uint32_t> gids; // tile layers: row after row
    };
    std::vector<Layer> layers;

    struct Object {
        std::int64_t id = 0; // as the file numbers it (0 where it does not)
        std::string name;
        // Its class: "type" in JSON and in TMX before 1.9 and since 1.10, "class" in 1.9.
        std::string className;
        double x = 0, y = 0, width = 0, height = 0;
        std::string shape; // "point", "rectangle", or another shape's name
        // Its property "direction" (a walker's), as text: a value that is not a string as the
        // file writes it.
        std::optional<std::string> direction;
    };
    std::vector<Object> objects; // of every object layer
};

// The stage a Tiled map holds, checked against every rule above and a player's stage's limits,
// named by its "name" property or else by `label`, its file's name (StageNameOfFile). Raises
// DataFileError naming `label` and the problem.
PlayerStageData StageFromTiled(const TiledMap& map, const std::string& label);

// Decodes a tile layer's data: `encoding` "csv" or "base64"; with base64, `compression` "" (none),
// "zlib" or "gzip" (where the build has zlib). It must hold exactly `cells` gids. Raises
// DataFileError naming `label`.
std::vector<std::uint32_t> DecodeLayerData(std::string_view encoding, std::string_view compression,
                                           std::string_view text, std::size_t cells, const std::string& label);

// Largest layer data, checked before decoding: the largest stage's cells.
inline constexpr std::size_t kMaxLayerCells = 1 << 16;
// Nothing when a layer of width x height cells, as a file gives them, may be read; otherwise why
// not: a negative side, or more than kMaxLayerCells (told without overflowing, whatever the file
// says).
std::optional<std::string> LayerSizeProblem(std::int64_t width, std::int64_t height);

// The readers. A syntax error names its line; any other problem is StageFromTiled's.
TiledMap ParseTiledJson(std::string_view text, const std::string& label);
#if KELVANE_HAVE_TMX
TiledMap ParseTmx(std::string_view text, const std::string& label);
#endif
// Whether this build reads .tmx files.
bool CanReadTmx() noexcept;

// A stage as a Tiled map whose tileset shows the tile sheet `sheetName` (its tiles, 16 to a row:
// `tileCount` of them). Cells that a map cannot hold (a tile number below -1 or beyond the sheet)
// raise DataFileError naming `label`.
struct TilesetImage {
    std::string name = "zorvel.bmp";
    std::int32_t width = 256;
    std::int32_t height = 32;
};
// The stage's cells as a map's gids, row after row, for the writers; a cell a map cannot hold
// raises DataFileError naming `label`.
std::vector<std::uint32_t> GidsOf(const MapData& stage, const TilesetImage& sheet, const std::string& label);
// The writers: a map of the stage with its marks and, when it has one, its name as the map's
// "name" property.
std::string WriteTiledJson(const MapData& stage, const StageMarks& marks, const TilesetImage& sheet,
                           const std::string& label, const std::optional<std::string>& name = std::nullopt);
#if KELVANE_HAVE_TMX
std::string WriteTmx(const MapData& stage, const StageMarks& marks, const TilesetImage& sheet, const std::string& label,
                     const std::optional<std::string>& name = std::nullopt);
#endif

} // namespace kelvane
