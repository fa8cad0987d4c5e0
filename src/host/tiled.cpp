/*
 * Turns a parsed Tiled map into the game's PlayerStageData, raising DataFileError with the file's
 * label at the first rule the map breaks. DecodeLayerData comes first in the path: it makes a
 * layer's text into gids, either straight from CSV or from base64, inflated where compressed, as
 * four bytes a cell. StageFromTiled then takes a map whose gids are decoded, turns each gid into a
 * cell by subtracting the tileset's first gid, and hands objects that are neither start nor goal
 * to ReadThing. GidsOf goes the other way, from a stage to gids. The functions share no state and
 * work from their arguments alone.
 */
#include "host/tiled.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include "gfx/error.hpp"
#include "host/stage_name.hpp"

#if KELVANE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace kelvane {

namespace {

constexpr std::uint32_t kFlipBits = 0xF0000000u; // horizontal, vertical, diagonal, hexagonal turn

// Columns and rows count from 0: index 130 in a map 64 columns wide is column 2, row 2.
std::string Cell(std::size_t index, std::int64_t columns) {
    const auto c = static_cast<std::int64_t>(index) % columns, r = static_cast<std::int64_t>(index) / columns;
    return "column " + std::to_string(c) + ", row " + std::to_string(r);
}

std::vector<std::uint8_t> DecodeBase64(std::string_view text, const std::string& label) {
    std::array<int, 256> value{};
    value.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = i;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0, padding = 0;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') continue;
        if (ch == '=') {
            ++padding;
            continue;
        }
        const int v = value[static_cast<unsigned char>(ch)];
        // Nothing but white space and more padding may follow a '='.
        if (v < 0 || padding > 0)
            throw DataFileError(label, "the layer's base64 data holds a character that is not base64");
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        // Four characters of 6 bits make three bytes; the casts keep the low 8 bits of each shift.
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries 6 bits, less than a byte. Two give one byte and three give
    // two, with the spare low bits dropped: "TQ" is 19 << 6 | 16 = 1232, and 1232 >> 4 is 77.
    // Padding may be missing, so "TQ" and "TQ==" decode alike.
    if (count == 1 || padding > 2) throw DataFileError(label, "the layer's base64 data is cut short");
    if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

// Inflates zlib or gzip data into exactly `size` bytes; more or fewer is an error.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& in, std::size_t size, std::string_view compression,
                                  const std::string& label) {
#if KELVANE_HAVE_ZLIB
    std::vector<std::uint8_t> out(size + 1); // one byte more shows data that runs on
    z_stream z{};
    // 15 window bits; +16 reads a gzip stream, none a zlib one.
    if (inflateInit2(&z, compression == "gzip" ? 15 + 16 : 15) != Z_OK)
        throw DataFileError(label, "cannot decompress the layer's data: out of memory");
    // zlib declares next_in without const by default, but inflate only reads from it.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const std::size_t produced = out.size() - z.avail_out, left = z.avail_in;
    inflateEnd(&z);
    // A full buffer with Z_BUF_ERROR means the stream holds more than size bytes, not that it is
    // damaged; it passes here to get the "more" message below. For 100 cells, size is 400 and the
    // buffer 401, so a longer stream stops at 401.
    if (status != Z_STREAM_END && !(status == Z_BUF_ERROR && produced == out.size()))
        throw DataFileError(label, "the layer's " + std::string(compression) + " data is damaged or cut short");
    // One stream and nothing after it: not a second gzip member, not bytes of anything else.
    if (status == Z_STREAM_END && left != 0)
        throw DataFileError(label, "the layer's " + std::string(compression) + " data runs on for " +
                                       std::to_string(left) + (left == 1 ? " byte" : " bytes") +
                                       " after its stream ends; a layer's data is one "
                                       "stream holding its cells");
    if (produced != size)
        throw DataFileError(label, "the layer's data holds " + std::string(produced > size ? "more" : "fewer") +
                                       " tiles than the layer's " + std::to_string(size / 4) + " cells");
    out.resize(size);
    return out;
#else
    // A page inflates what its browser can before the map comes here: what still is compressed
    // is damaged, or beyond what the page could decompress.
    (void)in;
    (void)size;
    throw DataFileError(label, "the layer's " + std::string(compression) +
                                   " data is damaged or cut short, or compressed in a way this build cannot read: "
                                   "save the map with CSV layer data");
#endif
}

std::vector<std::uint32_t> DecodeCsv(std::string_view text, std::size_t cells, const std::string& label) {
    std::vector<std::uint32_t> gids;
    gids.reserve(cells);
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
    };
    skipSpace();
    while (i < text.size()) {
        std::uint64_t v = 0;
        const std::size_t start = i;
        // The loop stops once v passes 32 bits, so a long run of digits cannot overflow the 64-bit
        // v.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= 0xFFFFFFFFu)
            v = v * 10 + static_cast<std::uint64_t>(text[i++] - '0');
        // No digit at all covers a minus sign, a letter and an empty entry as in "1,,2".
        if (i == start || v > 0xFFFFFFFFu)
            throw DataFileError(label, "the layer's CSV data holds \"" + std::string(text.substr(start, 12)) +
                                           "\" where a tile's gid belongs (entry " + std::to_string(gids.size() + 1) +
                                           ")");
        // Checked before the push, so the list never grows past the layer's cells.
        if (gids.size() == cells)
            throw DataFileError(label, "the layer's data holds more tiles than the layer's " + std::to_string(cells) +
                                           " cells");
        gids.push_back(static_cast<std::uint32_t>(v));
        skipSpace();
        // A comma may end the data: "1,2," gives two gids. Two numbers with only a space between
        // them are refused.
        if (i < text.size() && text[i] == ',') {
            ++i;
            skipSpace();
        } else if (i < text.size()) {
            throw DataFileError(label, "the layer's CSV data holds \"" + std::string(text.substr(i, 12)) +
                                           "\" after entry " + std::to_string(gids.size()));
        }
    }
    if (gids.size() != cells)
        throw DataFileError(label, "the layer's data holds " + std::to_string(gids.size()) +
                                       " tiles, fewer than the layer's " + std::to_string(cells) + " cells");
    return gids;
}

std::string WithArticle(const std::string& noun) { return (noun.find_first_of("aeiou") == 0 ? "an " : "a ") + noun; }

std::int32_t Pixel(double v, const std::string& what, const std::string& label) {
    // The range is checked before rounding, since lround has no defined result for NaN or a value
    // too large, and 1e7 fits in 32 bits. Halves round away from zero: 23.5 becomes 24.
    if (!std::isfinite(v) || std::fabs(v) > 1e7) throw DataFileError(label, what + " lies far outside any stage");
    return static_cast<std::int32_t>(std::lround(v));
}

// "the gem (object 7)", "the walker (object 3, \"left guard\")".
std::string ObjectName(const TiledMap::Object& object, ThingKind kind) {
    std::string text = std::string("the ") + ThingKindName(kind) + " (object " + std::to_string(object.id);
    if (!object.name.empty() && !ThingKindNamed(object.name)) text.append(", \"").append(object.name).append("\"");
    return text + ")";
}

// Only a is lowered, so b must be given in lower case.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Needs the stage's width and height to be set already, as ThingProblem is given them, and adds
// the thing only once every check has passed.
void ReadThing(const TiledMap::Object& object, ThingKind kind, PlayerStageData& stage, const std::string& label) {
    const std::string what = ObjectName(object, kind);
    const auto fail = [&](const std::string& problem) { throw DataFileError(label, what + ": " + problem); };
    if (stage.marks.things.size() == kMaxStageThings)
        fail("the map holds more than " + std::to_string(kMaxStageThings) +
             " things (spikes, gems, targets, checkpoints and walkers), the most a stage holds");
    StageThing thing{kind, Rect{Pixel(object.x, what, label), Pixel(object.y, what, label), 0, 0}};
    if (kind == ThingKind::Spikes) {
        if (object.shape != "rectangle") fail("it is " + WithArticle(object.shape) + "; spikes are a rectangle");
        thing.area.w = Pixel(object.width, what, label);
        thing.area.h = Pixel(object.height, what, label);
    } else if (object.shape != "point") {
        fail("it is " + WithArticle(object.shape) + "; " + WithArticle(ThingKindName(kind)) + " is a point");
    }
    // A direction is looked at for walkers only; a walker without one, or with "left", keeps
    // startsRight at its default.
    if (kind == ThingKind::Walker && object.direction) {
        if (SameWord(*object.direction, "right")) thing.startsRight = true;
        else if (!SameWord(*object.direction, "left"))
            fail("its direction is \"" + object.direction->substr(0, 40) + "\"; a walker's direction is left or right");
    }
    if (const std::optional<std::string> problem = ThingProblem(thing, stage.stage.width, stage.stage.height))
        fail("at (" + std::to_string(thing.area.x) + ", " + std::to_string(thing.area.y) + "), " + *problem);
    stage.marks.things.push_back(thing);
}

} // namespace

std::optional<std::string> LayerSizeProblem(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " tiles";
    if (width < 0 || height < 0) return "its size, " + size + ", is negative";
    constexpr auto most = static_cast<std::int64_t>(kMaxLayerCells);
    // Each side is compared first, so the product is taken only of two numbers within the limit
    // and a huge side cannot overflow it. A zero side passes.
    if (width > most || height > most || width * height > most)
        return "it is " + size + ", larger than any stage may be";
    return std::nullopt;
}

std::vector<std::uint32_t> DecodeLayerData(std::string_view encoding, std::string_view compression,
                                           std::string_view text, std::size_t cells, const std::string& label) {
    // The cap comes before anything is sized by cells, here and in the functions called below.
    if (cells > kMaxLayerCells) throw DataFileError(label, "the tile layer is larger than any stage may be");
    if (encoding == "csv") {
        if (!compression.empty()) throw DataFileError(label, "CSV layer data cannot be compressed");
        return DecodeCsv(text, cells, label);
    }
    if (encoding != "base64")
        throw DataFileError(label, "the layer's data is in the \"" + std::string(encoding) +
                                       "\" encoding; a stage's is CSV or base64");
    if (compression == "zstd")
        throw DataFileError(label, "the layer's data is compressed with zstd, which the game does not read: save the "
                                   "map with zlib, gzip or no compression");
    if (!compression.empty() && compression != "zlib" && compression != "gzip")
        throw DataFileError(label, "the layer's data is compressed as \"" + std::string(compression) +
                                       "\", which the game does not read");
    std::vector<std::uint8_t> bytes = DecodeBase64(text, label);
    if (!compression.empty()) bytes = Inflate(bytes, cells * 4, compression, label);
    // Inflate has already ensured this length; the test is what holds uncompressed data to it.
    if (bytes.size() != cells * 4)
        throw DataFileError(label, "the layer's data holds " + std::to_string(bytes.size() / 4) +
                                       " tiles where the layer has " + std::to_string(cells) + " cells");
    // Gids are stored as 32-bit little-endian numbers; shifting byte by byte gives the same result
    // on any host: 05 01 00 00 is 5 + 256 = 261.
    std::vector<std::uint32_t> gids(cells);
    for (std::size_t k = 0; k < cells; ++k)
        gids[k] = static_cast<std::uint32_t>(bytes[4 * k]) | static_cast<std::uint32_t>(bytes[4 * k + 1]) << 8 |
                  static_cast<std::uint32_t>(bytes[4 * k + 2]) << 16 |
                  static_cast<std::uint32_t>(bytes[4 * k + 3]) << 24;
    return gids;
}

// The reverse of the conversion in StageFromTiled for a tileset whose first gid is 1: an empty
// cell becomes 0 and cell 0 becomes gid 1. Cells go out row by row, the order in which
// StageFromTiled reads them.
std::vector<std::uint32_t> GidsOf(const MapData& stage, const TilesetImage& sheet, const std::string& label) {
    if (const std::optional<std::string> problem =
            StageTileProblem(stage.map, SheetTileCount(sheet.width, sheet.height)))
        throw DataFileError(label, *problem);
    std::vector<std::uint32_t> gids;
    gids.reserve(static_cast<std::size_t>(stage.map.columns()) * static_cast<std::size_t>(stage.map.rows()));
    for (int r = 0; r < stage.map.rows(); ++r) {
        for (int c = 0; c < stage.map.columns(); ++c) {
            const std::int32_t cell = stage.map.at(c, r);
            gids.push_back(cell == kEmptyCell ? 0u : static_cast<std::uint32_t>(cell) + 1u);
        }
    }
    return gids;
}

// The checks build on each other, so their order matters: the size is checked before it is
// multiplied, the tileset count before front(), and the layer's gid count before the gids are
// indexed. The stage is a local value, so a refusal leaves nothing half built.
PlayerStageData StageFromTiled(const TiledMap& map, const std::string& label) {
    const auto fail = [&](const std::string& problem) { throw DataFileError(label, problem); };
    if (map.orientation != "orthogonal")
        fail("the map is " + (map.orientation.empty() ? std::string("of no orientation") : map.orientation) +
             "; a stage is an orthogonal map");
    if (map.infinite)
        fail("the map is infinite; a stage is a map of fixed size (uncheck Infinite in Tiled's map properties)");
    if (map.tileWidth != kTileSize || map.tileHeight != kTileSize)
        fail("the map's tiles are " + std::to_string(map.tileWidth) + " x " + std::to_string(map.tileHeight) +
             " pixels; a stage's are 16 x 16");
    if (const std::optional<std::string> problem = PlayerStageSizeProblem(map.width, map.height)) fail(*problem);

    if (map.tilesets.size() != 1)
        fail("the map has " + std::to_string(map.tilesets.size()) + " tilesets; a stage has one, over the tile sheet");
    const TiledMap::Tileset& tileset = map.tilesets.front();
    // A map holds only the first gid and the file name of an external tileset, not the tile count
    // needed below.
    if (tileset.source)
        fail("the tileset is an external file (" + *tileset.source + "); a stage's tileset is embedded in the map");
    if (tileset.tileWidth != kTileSize || tileset.tileHeight != kTileSize)
        fail("the tileset's tiles are " + std::to_string(tileset.tileWidth) + " x " +
             std::to_string(tileset.tileHeight) + " pixels; a stage's are 16 x 16");
    // A cell is a tile's number on the sheet counted row by row, so another width would name other
    // tiles: tile 20 is row 1, column 4 with 16 columns, but row 2, column 4 with 8. A tileset
    // that gives no column count passes.
    if (tileset.columns && *tileset.columns != 16)
        fail("the tileset has " + std::to_string(*tileset.columns) + " columns; the tile sheet has 16 tiles to a row");
    // Gid 0 stands for an empty cell, so no tile may have it.
    if (tileset.firstGid < 1)
        fail("the tileset's first gid is " + std::to_string(tileset.firstGid) + "; it must be 1 or more");

    const TiledMap::Layer* tiles = nullptr;
    for (const TiledMap::Layer& layer : map.layers) {
        // Objects are read from map.objects below, so object layers are passed over here.
        if (layer.kind == "objectgroup") continue;
        if (layer.kind != "tilelayer")
            fail("the map has a layer \"" + layer.name + "\" of the kind " + layer.kind +
                 "; a stage has one tile layer and object layers only");
        if (tiles)
            fail("the map has more than one tile layer (\"" + tiles->name + "\", \"" + layer.name +
                 "\"); a stage has one");
        tiles = &layer;
    }
    // fail throws, so tiles is not null from here on.
    if (!tiles) fail("the map has no tile layer");
    if (tiles->chunked) fail("the tile layer is in chunks (an infinite map's); a stage is a map of fixed size");
    if (tiles->width != map.width || tiles->height != map.height)
        fail("the tile layer is " + std::to_string(tiles->width) + " x " + std::to_string(tiles->height) +
             " tiles, the map " + std::to_string(map.width) + " x " + std::to_string(map.height));
    const auto cells = static_cast<std::size_t>(map.width * map.height);
    if (tiles->gids.size() != cells)
        fail("the tile layer holds " + std::to_string(tiles->gids.size()) + " tiles for its " + std::to_string(cells) +
             " cells");

    // Only a name the map gives is checked here; the fallback from the label is used as it is.
    if (map.name)
        if (const std::optional<std::string> problem = StageNameProblem(*map.name))
            fail("the map's property \"name\" " + *problem);

    PlayerStageData stage;
    stage.label = label;
    stage.name = map.name ? *map.name : StageNameOfFile(label);
    const auto columns = static_cast<int>(map.width), rows = static_cast<int>(map.height);
    const std::int64_t wholeWidth = map.width * kTileSize, wholeHeight = map.height * kTileSize;
    // The stage may end up to 15 pixels past its last whole tile: 20 columns are 320 pixels, so
    // stageWidth may be 320 to 335 and 336 is refused. Left out, it is the whole width.
    const std::int64_t width = map.stageWidth.value_or(wholeWidth), height = map.stageHeight.value_or(wholeHeight);
    if (width < wholeWidth || width >= wholeWidth + kTileSize || height < wholeHeight ||
        height >= wholeHeight + kTileSize)
        fail("the map's stageWidth and stageHeight, " + std::to_string(width) + " x " + std::to_string(height) +
             ", do not fit its " + std::to_string(map.width) + " x " + std::to_string(map.height) + " tiles");
    // Set before the objects are read, since ReadThing checks positions against them.
    stage.stage.width = static_cast<std::int32_t>(width);
    stage.stage.height = static_cast<std::int32_t>(height);
    stage.stage.map = TileMap(columns, rows);
    for (std::size_t k = 0; k < cells; ++k) {
        const std::uint32_t gid = tiles->gids[k];
        std::int32_t cell = kEmptyCell;
        // The flags are the gid's top bits, so they are tested before it is used as a number:
        // 0x80000005 is tile 5 flipped, not gid 2147483653.
        if (gid & kFlipBits) {
            fail("the tile at " + Cell(k, map.width) + " is flipped or rotated; a stage's tiles are drawn as they are");
        } else if (gid != 0) {
            // Taken in 64 bits, so a gid below the first one turns negative instead of wrapping:
            // gid 5 with first gid 10 is -5.
            const std::int64_t n = static_cast<std::int64_t>(gid) - tileset.firstGid;
            if (n < 0 || n >= tileset.tileCount)
                fail("the tile at " + Cell(k, map.width) + " has the gid " + std::to_string(gid) +
                     ", which lies beyond the tileset's " + std::to_string(tileset.tileCount) + " tiles");
            cell = static_cast<std::int32_t>(n);
        }
        stage.stage.map.at(static_cast<int>(static_cast<std::int64_t>(k) % map.width),
                           static_cast<int>(static_cast<std::int64_t>(k) / map.width)) = cell;
    }

    for (const TiledMap::Object& object : map.objects) {
        // The names start and goal win over any class, so a gem so named is no gem.
        if (object.name == "start") {
            if (stage.marks.start) fail("the map has more than one object named start");
            if (object.shape != "point") fail("the start is " + WithArticle(object.shape) + "; it must be a point");
            stage.marks.start = StagePoint{Pixel(object.x, "the start", label), Pixel(object.y, "the start", label)};
        } else if (object.name == "goal") {
            if (stage.marks.goal) fail("the map has more than one object named goal");
            if (object.shape != "point" && object.shape != "rectangle")
                fail("the goal is " + WithArticle(object.shape) + "; it must be a point or a rectangle");
            Rect goal{Pixel(object.x, "the goal", label), Pixel(object.y, "the goal", label), 0, 0};
            if (object.shape == "rectangle") {
                goal.w = Pixel(object.width, "the goal", label);
                goal.h = Pixel(object.height, "the goal", label);
            }
            stage.marks.goal = goal;
        } else if (const std::optional<ThingKind> kind =
                       ThingKindNamed(object.className.empty() ? object.name : object.className)) {
            // The class decides when there is one: class "gem" with the name "left" is a gem, and
            // a class that is no kind hides a name that is one. An object of no known kind is
            // skipped without an error.
            ReadThing(object, *kind, stage, label);
        }
    }
    // Comes last, as it is given the whole stage with its marks.
    CheckPlayerStage(stage);
    return stage;
}

} // namespace kelvane
