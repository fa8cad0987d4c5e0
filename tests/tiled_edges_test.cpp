// The Tiled readers at the edges of their rules: layer data decoded byte by byte in every
// encoding, each flip bit alone, gids at both ends of a tileset whose first gid is not 1, layers
// one tile short or long, the sizes a layer and a stage may have, and the marks where they meet
// the stage's edges, through the JSON and the XML reader alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/data_files.hpp"
#include "gfx/error.hpp"
#include "host/tiled.hpp"

namespace kelvane::testing {
namespace {

// The builders below write 16 and 14 into their maps as literal text, so these constants and that
// text must change together. 16 x 14 gives the 224 cells that the expected messages name.
constexpr int kColumns = 16, kRows = 14, kCells = kColumns * kRows;

// The problem a read raises, without the label; empty when it reads.
std::string Problem(const std::function<void()>& read) {
    // Just DataFileError is caught. Another exception leaves this helper and fails the test, so a
    // crash-like error cannot pass for a refusal.
    try {
        read();
    } catch (const DataFileError& e) {
        // The message is copied into the returned string here, before the exception object ends
        // with the handler.
        return e.what();
    }
    // A read that succeeds gives "", in which no expected message can be found. A case that
    // expects a refusal therefore fails when the file is accepted.
    return "";
}

// A 16 x 14 layer's gids, all 0 but for the cells given as (column, row, gid).
struct Cell {
    // Both count from 0, so the last cell of the 16 x 14 layer is (15, 13).
    int column, row;
    // The number as the file holds it: the first gid is not yet taken off and the flip bits are
    // still in it.
    std::uint32_t gid;
};
// `count` may differ from kCells to make a layer too short or too long. A cell given twice keeps
// its last gid.
std::vector<std::uint32_t> Gids(std::initializer_list<Cell> cells, std::size_t count = kCells) {
    std::vector<std::uint32_t> gids(count, 0);
    // Cells run row by row: (15, 0) is index 15, (3, 7) is 7 * 16 + 3 = 115 and (0, 13) is 208.
    // at() throws for a cell past `count`, so a mistyped cell stops the test instead of writing
    // out of bounds.
    for (const Cell& c : cells) gids.at(static_cast<std::size_t>(c.row * kColumns + c.column)) = c.gid;
    return gids;
}

// The same text serves as the inside of a JSON list and as CSV data. An empty vector gives an
// empty string.
std::string Csv(const std::vector<std::uint32_t>& gids) {
    std::string text;
    for (std::size_t k = 0; k < gids.size(); ++k) {
        // The comma goes before each number but the first, so {1, 2, 3} becomes "1,2,3". A
        // trailing comma would break the JSON list.
        if (k > 0) text += ',';
        text += std::to_string(gids[k]);
    }
    return text;
}

// A 16 x 14 map with one tileset (16 x 16 tiles) and `objects`, its layer data as written by
// `data`: a JSON member (`"data": [...]`) or an XML <data> element.
std::string Json(const std::string& data, std::int64_t firstGid = 1, std::int64_t tileCount = 32,
                 const std::string& objects = "") {
    // `data` goes in as it stands, so a caller can add an "encoding" member beside "data". The
    // tile layer has to stay after the map's own size and before the marks: the size test finds
    // the layer's width and height by searching for their last occurrence.
    return R"({"type": "map", "orientation": "orthogonal", "width": 16, "height": 14, "tilewidth": 16, "tileheight": 16,
 "tilesets": [{"firstgid": )" +
           std::to_string(firstGid) + R"(, "tilewidth": 16, "tileheight": 16, "columns": 16, "tilecount": )" +
           std::to_string(tileCount) + R"(}],
 "layers": [{"type": "tilelayer", "name": "stage", "width": 16, "height": 14, )" +
           data + R"(},
  {"type": "objectgroup", "name": "marks", "objects": [)" +
           objects + "]}]}\n";
}

// Both steps can refuse the file: the parser for what the text holds, StageFromTiled for what a
// stage may be. They get the same label, which the messages begin with.
PlayerStageData ReadJson(const std::string& text) { return StageFromTiled(ParseTiledJson(text, "e.tmj"), "e.tmj"); }

#if KELVANE_HAVE_TMX
// Takes the same arguments as Json, so one case can be written in both formats. It exists only in
// builds that have the TMX reader, as do its callers.
std::string Xml(const std::string& data, std::int64_t firstGid = 1, std::int64_t tileCount = 32,
                const std::string& objects = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map orientation="orthogonal" width="16" height="14" tilewidth="16" tileheight="16" infinite="0">
 <tileset firstgid=")" +
           std::to_string(firstGid) + R"(" name="t" tilewidth="16" tileheight="16" tilecount=")" +
           std::to_string(tileCount) + R"(" columns="16"/>
 <layer id="1" name="stage" width="16" height="14">
  )" + data +
           R"(
 </layer>
 <objectgroup id="2" name="marks">)" +
           objects + R"(</objectgroup>
</map>
)";
}

// The counterpart of ReadJson for XML text, with a label of its own so that a message shows which
// reader raised it.
PlayerStageData ReadXml(const std::string& text) { return StageFromTiled(ParseTmx(text, "e.tmx"), "e.tmx"); }
#endif

// Each way a file may hold a layer's gids, and the reader that reads it.
struct Layout {
    // ALayerHoldsExactlyItsCells picks its cases by this name, so a name changed here must change
    // there as well.
    const char* name;
    // Makes the whole map file, not just the layer's data, so that the tileset's first gid and
    // tile count can vary with the gids.
    std::function<std::string(const std::vector<std::uint32_t>&, std::int64_t firstGid, std::int64_t tileCount)> text;
    // Must be the reader for the format that `text` writes. It throws DataFileError when the file
    // is refused.
    std::function<PlayerStageData(const std::string&)> read;
};
// Tests loop over this list, so a layout added here is run through the gid and flip cases at once.
// The cell count test also needs rows under the new layout's name.
std::vector<Layout> Layouts() {
    std::vector<Layout> layouts = {
        {"JSON list",
         [](const std::vector<std::uint32_t>& g, std::int64_t f, std::int64_t n) {
             // The gids are JSON numbers in a list here, so the JSON parser itself splits them.
             return Json("\"data\": [" + Csv(g) + "]", f, n);
         },
         ReadJson},
        {"JSON CSV",
         [](const std::vector<std::uint32_t>& g, std::int64_t f, std::int64_t n) {
             // The same gids as one JSON string, which takes the CSV decoder's path instead of the
             // list's.
             return Json("\"encoding\": \"csv\", \"data\": \"" + Csv(g) + "\"", f, n);
         },
         ReadJson},
    };
#if KELVANE_HAVE_TMX
    // The XML layouts join only where the TMX reader is built. Without it the list holds the two
    // JSON layouts.
    layouts.push_back({"XML CSV",
                       [](const std::vector<std::uint32_t>& g, std::int64_t f, std::int64_t n) {
                           // The line breaks around the numbers are deliberate input: white space
                           // at either end of the CSV text has to be accepted.
                           return Xml("<data encoding=\"csv\">\n" + Csv(g) + "\n</data>", f, n);
                       },
                       ReadXml});
    layouts.push_back({"XML tiles",
                       [](const std::vector<std::uint32_t>& g, std::int64_t f, std::int64_t n) {
                           std::string tiles;
                           // One element per gid, so the number of elements is the layer's tile
                           // count and a short or long vector gives a short or long layer.
                           for (const std::uint32_t gid : g) tiles += "<tile gid=\"" + std::to_string(gid) + "\"/>";
                           return Xml("<data>" + tiles + "</data>", f, n);
                       },
                       ReadXml});
#endif
    return layouts;
}

// A gid names tile gid - firstgid for gids firstgid to firstgid + tilecount - 1; 0 is an empty
// cell; any other is refused, naming the cell (column and row) that holds it.
TEST(TiledEdges, GidsRunFromTheFirstGidToTheTilesetsLastTile) {
    struct Case {
        // Together they set the range of gids accepted: 5 and 3 allow 5, 6 and 7.
        std::int64_t firstGid, tileCount;
        std::uint32_t gid;
        std::int32_t tile; // the cell read; unused when refused
        // Part of the expected message, or nullptr when the gid has to be read.
        const char* problem;
    };
    // Each tileset is tried at both ends and one step outside them. With first gid 5 and 3 tiles,
    // gid 5 is tile 0 and gid 7 is tile 2, while 4 and 8 are refused. A gid below the first is
    // told in the same words as one above the last.
    const Case cases[] = {
        {1, 32, 0, kEmptyCell, nullptr},
        {1, 32, 1, 0, nullptr},
        {1, 32, 32, 31, nullptr},
        {1, 32, 33, 0, "the tile at column 15, row 0 has the gid 33, which lies beyond the tileset's 32 tiles"},
        {5, 3, 0, kEmptyCell, nullptr},
        {5, 3, 4, 0, "the tile at column 15, row 0 has the gid 4, which lies beyond the tileset's 3 tiles"},
        {5, 3, 5, 0, nullptr},
        {5, 3, 7, 2, nullptr},
        {5, 3, 8, 0, "the tile at column 15, row 0 has the gid 8, which lies beyond the tileset's 3 tiles"},
        {1000, 1, 999, 0, "has the gid 999, which lies beyond the tileset's 1 tiles"},
        {1000, 1, 1000, 0, nullptr},
        {1000, 1, 1001, 0, "has the gid 1001"},
    };
    // Each case goes through each layout, since the rule has to hold however the gids were stored.
    for (const Layout& layout : Layouts()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ", first gid " + std::to_string(c.firstGid) + ", gid " +
                         std::to_string(c.gid));
            // The gid in the first row's last cell and the last row's first, a floor of the first
            // tile between them.
            std::vector<std::uint32_t> gids = Gids({{15, 0, c.gid}, {0, 13, c.gid}});
            // Fills cells 209 to 223, the last row without its first cell. The first gid is tile 0
            // for any tileset, so this floor is valid in each case and a refusal can come only
            // from the gid under test.
            for (std::size_t k = 13 * kColumns + 1; k < kCells; ++k) gids[k] = static_cast<std::uint32_t>(c.firstGid);
            const std::string text = layout.text(gids, c.firstGid, c.tileCount);
            if (c.problem) {
                // The gid stands in two cells, and the full messages name column 15, row 0: the
                // first of them in reading order is the one told.
                EXPECT_NE(Problem([&] { layout.read(text); }).find(c.problem), std::string::npos)
                    << Problem([&] { layout.read(text); });
                continue;
            }
            // Not wrapped in Problem: an unexpected refusal throws out of the test, which gtest
            // reports as a failure.
            const PlayerStageData stage = layout.read(text);
            EXPECT_EQ(stage.stage.map.at(15, 0), c.tile);
            EXPECT_EQ(stage.stage.map.at(0, 13), c.tile);
            // The file holds the first gid here, 1000 for the last tileset, and the map holds 0:
            // the first gid has been taken off.
            EXPECT_EQ(stage.stage.map.at(1, 13), 0);
            EXPECT_EQ(stage.stage.map.at(15, 13), 0);
            // The neighbours just before the two tested cells have to stay empty. A layer read one
            // cell off, or with rows and columns swapped, would show here.
            EXPECT_EQ(stage.stage.map.at(14, 0), kEmptyCell);
            EXPECT_EQ(stage.stage.map.at(0, 12), kEmptyCell);
        }
    }
}

// Each of the four top bits flips or turns a tile, and a stage draws its tiles as they are: each
// one alone is refused as such. The bit below them is part of the gid.
TEST(TiledEdges, EachFlipBitAloneIsRefusedAndTheBitBelowIsAGid) {
    // The gids are written in hex so that the bit under test can be seen, while the messages give
    // them in decimal.
    struct Case {
        std::uint32_t gid;
        const char* problem;
    };
    // The flip check has to come before the test for an empty cell, or 0x80000000 would pass as
    // empty once its top bit was cleared. 0x08000001 is 2^27 + 1 = 134217729, with no flip bit
    // set, so it is refused for its range instead. 0x0FFFFFFF is the largest gid without a flip
    // bit.
    const Case cases[] = {
        {0x80000000u | 1, "the tile at column 3, row 7 is flipped or rotated"},
        {0x40000000u | 1, "the tile at column 3, row 7 is flipped or rotated"},
        {0x20000000u | 1, "the tile at column 3, row 7 is flipped or rotated"},
        {0x10000000u | 1, "the tile at column 3, row 7 is flipped or rotated"},
        {0x80000000u, "the tile at column 3, row 7 is flipped or rotated"}, // an empty cell's gid, flipped
        {0xFFFFFFFFu, "the tile at column 3, row 7 is flipped or rotated"},
        {0x08000001u, "the tile at column 3, row 7 has the gid 134217729, which lies beyond the tileset's 32 tiles"},
        {0x0FFFFFFFu, "has the gid 268435455"},
    };
    for (const Layout& layout : Layouts()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ", gid " + std::to_string(c.gid));
            // The other 223 cells are 0, so the one tile at column 3, row 7 is all that can be
            // refused.
            const std::string text = layout.text(Gids({{3, 7, c.gid}}), 1, 32);
            const std::string problem = Problem([&] { layout.read(text); });
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

// Every layout holds exactly the layer's cells: one tile short or one too many is refused.
TEST(TiledEdges, ALayerHoldsExactlyItsCells) {
    struct Case {
        // Has to equal a Layout's name exactly, since a row whose layout is not in the list is not
        // run.
        const char* layout;
        // How many gids are written. The layer's stated size stays 16 x 14 throughout.
        std::size_t count;
        const char* problem; // nullptr: read
    };
    // The wording depends on the path taken: a JSON list is told with both counts, CSV data too
    // long only as "more", and XML tile elements without numbers.
    const Case cases[] = {
        {"JSON list", kCells - 1, "its data holds 223 tiles for its 224 cells"},
        {"JSON list", kCells, nullptr},
        {"JSON list", kCells + 1, "its data holds 225 tiles for its 224 cells"},
        {"JSON CSV", kCells - 1, "the layer's data holds 223 tiles, fewer than the layer's 224 cells"},
        {"JSON CSV", kCells, nullptr},
        {"JSON CSV", kCells + 1, "the layer's data holds more tiles than the layer's 224 cells"},
        {"XML CSV", kCells - 1, "the layer's data holds 223 tiles, fewer than the layer's 224 cells"},
        {"XML CSV", kCells, nullptr},
        {"XML CSV", kCells + 1, "the layer's data holds more tiles than the layer's 224 cells"},
        {"XML tiles", kCells - 1, "the layer \"stage\" holds fewer tiles than its cells"},
        {"XML tiles", kCells, nullptr},
        {"XML tiles", kCells + 1, "the layer \"stage\" holds more tiles than its cells"},
    };
    for (const Layout& layout : Layouts()) {
        for (const Case& c : cases) {
            // Looping over the layouts first leaves out the XML rows in a build without the TMX
            // reader.
            if (std::string(c.layout) != layout.name) continue;
            SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(c.count) + " tiles");
            // Gid 2 is valid in a tileset of 32 tiles from gid 1, so the count is the only thing
            // that can be wrong.
            const std::string text = layout.text(std::vector<std::uint32_t>(c.count, 2), 1, 32);
            const std::string problem = Problem([&] { layout.read(text); });
            if (c.problem) {
                EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            } else {
                // Comparing with "" rather than testing a flag prints the message when a full
                // layer is refused.
                EXPECT_EQ(problem, "");
            }
        }
    }
    // A map a host builds itself is held to the same count.
    for (const std::size_t count : {std::size_t{kCells - 1}, std::size_t{kCells + 1}}) {
        // Starts from a map that parses, and changes it only afterwards. The readers' own counts
        // have passed by then, so the check that answers is the one in StageFromTiled.
        TiledMap map = ParseTiledJson(Json("\"data\": [" + Csv(Gids({})) + "]"), "e.tmj");
        // Going to 223 drops the last gid; going to 225 adds one of gid 1, a valid tile. The
        // layer's width and height still say 224 cells.
        map.layers.front().gids.resize(count, 1);
        EXPECT_NE(Problem([&] {
                      StageFromTiled(map, "e.tmj");
                  }).find("the tile layer holds " + std::to_string(count) + " tiles for its 224 cells"),
                  std::string::npos)
            << count;
    }
}

// The layer's data as its encoding and compression hold it: gids little-endian in base64, the
// compressed data (made with Python's zlib and gzip modules) exactly the layer's bytes.
TEST(TiledEdges, LayerDataDecodesToExactlyItsGids) {
    struct Case {
        const char* encoding;
        // Empty when the data is not compressed.
        const char* compression;
        std::string text;
        // The count the layer's size calls for, which can differ from what the text holds.
        std::size_t cells;
        std::vector<std::uint32_t> gids; // when read
        const char* problem;             // nullptr: read
    };
    // The four bytes of the first gid all differ, so a wrong byte order cannot go unseen.
    // Little-endian, the two gids are the bytes 01 02 03 04 21 00 00 00; read the other way round,
    // the first would be 0x01020304.
    const std::vector<std::uint32_t> two = {0x04030201u, 0x21u};
    // In CSV, 4294967295 is the last number that fits 32 bits and 4294967296 is refused. Entries
    // count from 1, and a message quotes from the offending character on: "1,,2" is told as ",2"
    // at entry 2. The quote is kept short, so twenty nines appear as twelve. Flip bits pass here,
    // since this step only decodes.
    const std::vector<Case> cases = {
        {"csv", "", "1,2,3", 3, {1, 2, 3}, nullptr},
        {"csv", "", "\n 1 ,\t2\r\n, 3 \n", 3, {1, 2, 3}, nullptr},
        {"csv", "", "", 0, {}, nullptr},
        {"csv", "", "1,2", 3, {}, "the layer's data holds 2 tiles, fewer than the layer's 3 cells"},
        {"csv", "", "1,2,3,4", 3, {}, "the layer's data holds more tiles than the layer's 3 cells"},
        {"csv", "", "4294967295", 1, {0xFFFFFFFFu}, nullptr},
        {"csv",
         "",
         "4294967296",
         1,
         {},
         "the layer's CSV data holds \"4294967296\" where a tile's gid belongs (entry 1)"},
        {"csv", "", "0,99999999999999999999", 2, {}, "holds \"999999999999\" where a tile's gid belongs (entry 2)"},
        {"csv", "", "1,,2", 2, {}, "the layer's CSV data holds \",2\" where a tile's gid belongs (entry 2)"},
        {"csv", "", "1;2", 2, {}, "the layer's CSV data holds \";2\" after entry 1"},
        {"csv", "", "-1", 1, {}, "holds \"-1\" where a tile's gid belongs"},
        {"csv", "zlib", "1", 1, {}, "CSV layer data cannot be compressed"},
        {"CSV", "", "1", 1, {}, "the layer's data is in the \"CSV\" encoding; a stage's is CSV or base64"},
        {"xml", "", "1", 1, {}, "the \"xml\" encoding"},
        {"base64", "", "AQIDBCEAAAA=", 2, two, nullptr},
        {"base64", "", "AQID\n BCEA\tAAA=\r\n", 2, two, nullptr},
        {"base64", "", "AQIDBA", 1, {0x04030201u}, nullptr}, // the padding may be left out
        {"base64", "", "AgAAgA==", 1, {0x80000002u}, nullptr},
        {"base64", "", "AQIDBCEAAA==", 2, {}, "the layer's data holds 1 tiles where the layer has 2 cells"},
        {"base64", "", "AQIDBCEAAAAF", 2, {}, "where the layer has 2 cells"},
        {"base64", "", "AQIDBCEAAAA=", 3, {}, "the layer's data holds 2 tiles where the layer has 3 cells"},
        {"base64", "", "AQIDB", 1, {}, "the layer's base64 data is cut short"},
        {"base64", "", "AQIDBA===", 1, {}, "the layer's base64 data is cut short"},
        {"base64", "", "AQ==IDBA", 1, {}, "holds a character that is not base64"},
        {"base64", "", "AQID-A==", 1, {}, "holds a character that is not base64"},
        {"base64", "zstd", "KLUv/Q==", 1, {}, "compressed with zstd"},
        {"base64", "lz4", "AQIDBA==", 1, {}, "compressed as \"lz4\", which the game does not read"},
        {"base64", "zlib", "eNpjZGJmUWRgYAAAAMgALA==", 2, two, nullptr},
        {"base64",
         "zlib",
         "eNpjZGJmUWRgAAAAnAAs",
         2,
         {},
         "the layer's data holds fewer tiles than the layer's 2 cells"},
        {"base64",
         "zlib",
         "eNpjZGJmUWRgYGAFAAD5ADE=",
         2,
         {},
         "the layer's data holds more tiles than the layer's 2 cells"},
        {"base64", "zlib", "eNpjZGJmUWRgYGBlY+cAAAG0AEY=", 2, {}, "holds more tiles than the layer's 2 cells"},
        {"base64", "zlib", "eNpjZGJmUWRgYAAAAMgALA==", 1, {}, "holds more tiles than the layer's 1 cells"},
        {"base64", "zlib", "eNpjZGJmUWRgYAAAAMgALA==", 3, {}, "holds fewer tiles than the layer's 3 cells"},
        {"base64", "gzip", "H4sIAAAAAAACA2NkYmZRZGBgAADr0o1VCAAAAA==", 2, two, nullptr},
        {"base64", "gzip", "H4sIAAAAAAACA2NkYmZRZGAAAJG0nocHAAAA", 2, {}, "holds fewer tiles than the layer's 2 cells"},
        {"base64",
         "gzip",
         "H4sIAAAAAAACA2NkYmZRZGBgYAUAIK3llQkAAAA=",
         2,
         {},
         "holds more tiles than the layer's 2 cells"},
        {"base64",
         "gzip",
         "H4sIAAAAAAACA2NkYmZRZGBgYGVj5wAAcynSSQwAAAA=",
         2,
         {},
         "holds more tiles than the layer's 2 cells"},
        // Each compression's data named as the other's is damaged.
        {"base64", "gzip", "eNpjZGJmUWRgYAAAAMgALA==", 2, {}, "the layer's gzip data is damaged or cut short"},
        {"base64",
         "zlib",
         "H4sIAAAAAAACA2NkYmZRZGBgAADr0o1VCAAAAA==",
         2,
         {},
         "the layer's zlib data is damaged or cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + "/" + c.compression + " \"" + c.text + "\", " + std::to_string(c.cells) +
                     " cells");
        // A case without a problem compares the gids; one with a problem leaves its `gids` unused.
        if (c.problem) {
            const std::string problem =
                Problem([&] { DecodeLayerData(c.encoding, c.compression, c.text, c.cells, "l"); });
            // rfind from position 0 matches only at the start, so this checks that the message
            // begins with the label passed as the last argument.
            EXPECT_EQ(problem.rfind("l: ", 0), 0u) << problem;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        } else {
            // Compares the whole vector, so the count is checked along with the values.
            EXPECT_EQ(DecodeLayerData(c.encoding, c.compression, c.text, c.cells, "l"), c.gids);
        }
    }
}

// A layer is read only when it may be a stage's: no side negative, neither side nor the whole
// beyond the largest stage's cells, told before anything is read or multiplied out.
TEST(TiledEdges, ALayersSizeIsCheckedBeforeItsData) {
    struct Case {
        // 64 bits wide, so that a size far beyond any layer reaches the check as it was given.
        std::int64_t width, height;
        const char* problem; // nullptr: none
    };
    // The limit is 65536 cells: 256 x 256 fits, 256 x 257 = 65792 does not. Each side is held to
    // it alone too, since 65537 x 0 has no cells yet is refused. 2^32 x 2^32 is the reason for
    // checking sides first: the product, 2^64, would wrap to 0 in 64 bits and look like an empty
    // layer.
    const Case cases[] = {
        {0, 0, nullptr},
        {65536, 1, nullptr},
        {1, 65536, nullptr},
        {256, 256, nullptr},
        {65536, 0, nullptr},
        {256, 257, "it is 256 x 257 tiles, larger than any stage may be"},
        {257, 256, "it is 257 x 256 tiles, larger"},
        {65537, 1, "it is 65537 x 1 tiles, larger"},
        {65537, 0, "it is 65537 x 0 tiles, larger"},
        {0, 65537, "it is 0 x 65537 tiles, larger"},
        {std::int64_t{1} << 32, std::int64_t{1} << 32, "it is 4294967296 x 4294967296 tiles, larger"},
        {-1, 0, "its size, -1 x 0 tiles, is negative"},
        {0, -1, "its size, 0 x -1 tiles, is negative"},
        {-1, -1, "is negative"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> problem = LayerSizeProblem(c.width, c.height);
        if (c.problem) {
            // ASSERT leaves the test here when there is no problem, before the next line
            // dereferences the optional.
            ASSERT_TRUE(problem) << c.width << " x " << c.height;
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        } else {
            EXPECT_EQ(problem, std::nullopt) << c.width << " x " << c.height;
        }
    }
    // The decoder takes the largest layer and refuses one cell more, whatever its data.
    std::string zeros(2 * kMaxLayerCells - 1, ',');
    // The string starts as nothing but commas, and a 0 goes into each even position. Three cells
    // would give five characters, "0,0,0"; the odd length makes the text end in a number.
    for (std::size_t k = 0; k < zeros.size(); k += 2) zeros[k] = '0';
    // The full limit has to decode, so the check may refuse only what is above it.
    EXPECT_EQ(DecodeLayerData("csv", "", zeros, kMaxLayerCells, "l").size(), kMaxLayerCells);
    // The text gets one more entry too and so matches its cell count. The size is then the only
    // possible reason for the refusal.
    EXPECT_NE(Problem([&] {
                  DecodeLayerData("csv", "", zeros + ",0", kMaxLayerCells + 1, "l");
              }).find("l: the tile layer is larger than any stage may be"),
              std::string::npos);

    // Through the readers, a layer beyond the limit is named before its data is looked at.
    const std::string jsonLayer = "\"width\": 16, \"height\": 14, ";
    // The empty list is wrong for any layer with cells. If the data were looked at first, the
    // message would be about its count and not the size.
    std::string json = Json("\"data\": []");
    // The map states the same width and height earlier in the text, so searching from the end is
    // what reaches the layer. The map itself stays 16 x 14.
    json.replace(json.rfind(jsonLayer), jsonLayer.size(), "\"width\": 256, \"height\": 257, ");
    EXPECT_NE(Problem([&] { ReadJson(json); }).find("e.tmj: the layer \"stage\": it is 256 x 257 tiles"),
              std::string::npos);
#if KELVANE_HAVE_TMX
    std::string xml = Xml("<data encoding=\"csv\"></data>");
    const std::string xmlLayer = "name=\"stage\" width=\"16\" height=\"14\"";
    // The name in the search text picks out the layer, because the map element has the same width
    // and height but no name.
    xml.replace(xml.find(xmlLayer), xmlLayer.size(), "name=\"stage\" width=\"257\" height=\"256\"");
    // The XML reader also gives the line of the layer element, which rests on the line breaks in
    // Xml.
    EXPECT_NE(Problem([&] { ReadXml(xml); }).find("e.tmx: line 4: the layer \"stage\": it is 257 x 256 tiles"),
              std::string::npos);
#endif
}

// Each rule StageFromTiled holds, at its edges, on a map built as a host's own reader would.
TEST(TiledEdges, WhatAMapMustBeToBeAStage) {
    // Builds a map that passes every rule at 16 x 14, without a parser. Each case then breaks or
    // stretches it in one place, so the message can be put down to that change.
    const auto plain = [](std::int64_t columns, std::int64_t rows) {
        TiledMap map;
        map.orientation = "orthogonal";
        map.width = columns;
        map.height = rows;
        map.tileWidth = map.tileHeight = 16;
        map.tilesets.push_back(TiledMap::Tileset{1, std::nullopt, 16, 16, 16, 32});
        TiledMap::Layer layer;
        layer.kind = "tilelayer";
        layer.name = "stage";
        layer.width = columns;
        layer.height = rows;
        // Sized from the same columns and rows as the layer, so the tile count is right for any
        // size. All cells are empty, which a stage may be.
        layer.gids.assign(static_cast<std::size_t>(columns * rows), 0);
        // The tile layer is the map's only layer, and the cases below reach it as layers[0].
        map.layers.push_back(std::move(layer));
        return map;
    };
    struct Case {
        const char* what;
        // Edits the plain map in place, or replaces it whole as size() does.
        std::function<void(TiledMap&)> change;
        const char* problem;        // nullptr: a stage
        // Not compared when the map is refused; those cases give 0, 0.
        std::int32_t width, height; // the stage's size in pixels when read
    };
    // Makes a change that swaps in a plain map of another size, with its map, layer and gids all
    // in step.
    const auto size = [&](std::int64_t columns, std::int64_t rows) {
        // Captures by copy because the returned function outlives this call and its parameters.
        return [=](TiledMap& m) { m = plain(columns, rows); };
    };
    // The limit shows in the cell counts: 1024 x 16 and 256 x 64 are both 16384, and 565 x 29 is
    // 16385. A stage's size in pixels may reach into a further column or row but not fill it: 16
    // columns allow widths from 256 to 271, and 14 rows allow heights from 224 to 239.
    const std::vector<Case> cases = {
        {"the smallest stage", [](TiledMap&) {}, nullptr, 256, 224},
        {"one column too few", size(15, 14), "the stage is 15 x 14 tiles, smaller than the view", 0, 0},
        {"one row too few", size(16, 13), "the stage is 16 x 13 tiles, smaller than the view", 0, 0},
        {"the widest stage", size(1024, 16), nullptr, 16384, 256},
        {"the tallest stage", size(256, 64), nullptr, 4096, 1024},
        {"one tile too many", size(565, 29), "the stage is 565 x 29 tiles, larger than the game supports", 0, 0},
        {"the layer a column wider", [](TiledMap& m) { m.layers[0].width = 17; },
         "the tile layer is 17 x 14 tiles, the map 16 x 14", 0, 0},
        {"the layer a column narrower", [](TiledMap& m) { m.layers[0].width = 15; }, "the tile layer is 15 x 14 tiles",
         0, 0},
        {"the layer a row higher", [](TiledMap& m) { m.layers[0].height = 15; }, "the tile layer is 16 x 15 tiles", 0,
         0},
        {"the layer a row lower", [](TiledMap& m) { m.layers[0].height = 13; }, "the tile layer is 16 x 13 tiles", 0,
         0},
        {"stageWidth a pixel short of the tiles", [](TiledMap& m) { m.stageWidth = 255; },
         "the map's stageWidth and stageHeight, 255 x 224, do not fit its 16 x 14 tiles", 0, 0},
        {"stageWidth the tiles'", [](TiledMap& m) { m.stageWidth = 256; }, nullptr, 256, 224},
        {"stageWidth up to a pixel short of another column", [](TiledMap& m) { m.stageWidth = 271; }, nullptr, 271,
         224},
        {"stageWidth another column", [](TiledMap& m) { m.stageWidth = 272; }, "stageHeight, 272 x 224, do not fit", 0,
         0},
        {"stageHeight a pixel short of the tiles", [](TiledMap& m) { m.stageHeight = 223; }, "256 x 223, do not fit", 0,
         0},
        {"stageHeight the tiles'", [](TiledMap& m) { m.stageHeight = 224; }, nullptr, 256, 224},
        {"stageHeight up to a pixel short of another row", [](TiledMap& m) { m.stageHeight = 239; }, nullptr, 256, 239},
        {"stageHeight another row", [](TiledMap& m) { m.stageHeight = 240; }, "256 x 240, do not fit", 0, 0},
        {"both at their largest",
         [](TiledMap& m) {
             // 256 + 15 and 224 + 15: both sides at their largest in one map, so the two
             // allowances hold together and not just one at a time.
             m.stageWidth = 271;
             m.stageHeight = 239;
         },
         nullptr, 271, 239},
        {"map tiles a pixel narrower", [](TiledMap& m) { m.tileWidth = 15; }, "the map's tiles are 15 x 16 pixels", 0,
         0},
        {"map tiles a pixel wider", [](TiledMap& m) { m.tileWidth = 17; }, "the map's tiles are 17 x 16 pixels", 0, 0},
        {"map tiles a pixel lower", [](TiledMap& m) { m.tileHeight = 15; }, "the map's tiles are 16 x 15 pixels", 0, 0},
        {"map tiles a pixel higher", [](TiledMap& m) { m.tileHeight = 17; }, "the map's tiles are 16 x 17 pixels", 0,
         0},
        {"tileset tiles a pixel narrower", [](TiledMap& m) { m.tilesets[0].tileWidth = 15; },
         "the tileset's tiles are 15 x 16 pixels", 0, 0},
        {"tileset tiles a pixel wider", [](TiledMap& m) { m.tilesets[0].tileWidth = 17; },
         "the tileset's tiles are 17 x 16", 0, 0},
        {"tileset tiles a pixel lower", [](TiledMap& m) { m.tilesets[0].tileHeight = 15; },
         "the tileset's tiles are 16 x 15", 0, 0},
        {"tileset tiles a pixel higher", [](TiledMap& m) { m.tilesets[0].tileHeight = 17; },
         "the tileset's tiles are 16 x 17", 0, 0},
        {"15 columns in the tileset", [](TiledMap& m) { m.tilesets[0].columns = 15; }, "the tileset has 15 columns", 0,
         0},
        {"17 columns in the tileset", [](TiledMap& m) { m.tilesets[0].columns = 17; }, "the tileset has 17 columns", 0,
         0},
        {"no columns given", [](TiledMap& m) { m.tilesets[0].columns.reset(); }, nullptr, 256, 224},
        {"first gid 0", [](TiledMap& m) { m.tilesets[0].firstGid = 0; },
         "the tileset's first gid is 0; it must be 1 or more", 0, 0},
        {"first gid -1", [](TiledMap& m) { m.tilesets[0].firstGid = -1; }, "the tileset's first gid is -1", 0, 0},
        {"no tileset", [](TiledMap& m) { m.tilesets.clear(); }, "the map has 0 tilesets", 0, 0},
        {"two tilesets", [](TiledMap& m) { m.tilesets.push_back(m.tilesets[0]); }, "the map has 2 tilesets", 0, 0},
        {"no orientation", [](TiledMap& m) { m.orientation.clear(); }, "the map is of no orientation", 0, 0},
        {"staggered", [](TiledMap& m) { m.orientation = "staggered"; }, "the map is staggered", 0, 0},
        {"no tile layer", [](TiledMap& m) { m.layers[0].kind = "objectgroup"; }, "the map has no tile layer", 0, 0},
        {"chunks", [](TiledMap& m) { m.layers[0].chunked = true; }, "the tile layer is in chunks", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new map for each case, so no change carries over into the next.
        TiledMap map = plain(16, 14);
        c.change(map);
        const std::string problem = Problem([&] { StageFromTiled(map, "m.tmj"); });
        if (c.problem) {
            // The label given to StageFromTiled has to start the message, even for a map that came
            // from no file.
            EXPECT_EQ(problem.rfind("m.tmj: ", 0), 0u) << problem;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            continue;
        }
        // Stops here with the message if the map was refused; the read below would otherwise throw
        // it without being compared.
        ASSERT_EQ(problem, "");
        // Problem drops what the read returns, so the accepted map is read a second time for its
        // values.
        const PlayerStageData stage = StageFromTiled(map, "m.tmj");
        EXPECT_EQ(stage.stage.width, c.width);
        EXPECT_EQ(stage.stage.height, c.height);
        // The tile map keeps the map's own columns and rows even when stageWidth adds pixels: a
        // stage 271 pixels wide still has 16 columns.
        EXPECT_EQ(stage.stage.map.columns(), map.width);
        EXPECT_EQ(stage.stage.map.rows(), map.height);
    }
}

// The start and the goal in pixels as a file gives them (rounded to the nearest, half away from
// zero), on the stage or on its edge, through both readers.
TEST(TiledEdges, MarksOnTheStagesEdgesAreOnItAndAPixelPastAreNot) {
    // Returns the same object in both formats, JSON first and XML second. The numbers are passed
    // as text so that "-0.49" or "10000000.5" reaches the file exactly as written.
    const auto start = [](const std::string& x, const std::string& y) {
        return std::pair<std::string, std::string>{
            R"({"name": "start", "point": true, "x": )" + x + ", \"y\": " + y + "}",
            R"(<object name="start" x=")" + x + "\" y=\"" + y + "\"><point/></object>"};
    };
    // A goal with a size. All four numbers are text, so a side can be a fraction or negative.
    const auto goal = [](const std::string& x, const std::string& y, const std::string& w, const std::string& h) {
        return std::pair<std::string, std::string>{
            R"({"name": "goal", "x": )" + x + ", \"y\": " + y + ", \"width\": " + w + ", \"height\": " + h + "}",
            R"(<object name="goal" x=")" + x + "\" y=\"" + y + "\" width=\"" + w + "\" height=\"" + h + "\"/>"};
    };
    // A goal marked as a point gives no size, and is expected back as a rectangle of 0 x 0.
    const auto point = [](const std::string& x, const std::string& y) {
        return std::pair<std::string, std::string>{
            R"({"name": "goal", "point": true, "x": )" + x + ", \"y\": " + y + "}",
            R"(<object name="goal" x=")" + x + "\" y=\"" + y + "\"><point/></object>"};
    };
    // Names the marks expected from a file; nullopt stands for a mark the file does not have.
    const auto on = [](std::optional<StagePoint> s, std::optional<Rect> g) { return StageMarks{s, g}; };
    const struct {
        std::pair<std::string, std::string> objects;
        // An absent value means the file is refused, which differs from marks that are present but
        // hold neither a start nor a goal.
        std::optional<StageMarks> marks; // nullopt: refused
        // On a stage of 256 x 224 pixels the last pixel is (255, 223). Rounding comes before the
        // check: 255.49 becomes 255 and is on the stage, 255.5 becomes 256 and is not, and -0.5
        // becomes -1. A 16 x 16 goal at -15 still covers pixel 0, while at -16 it ends at -1.
        // Beyond 10000000 either way the number itself is refused, without being quoted.
        const char* problem;
    } cases[] = {
        {start("0", "0"), on(StagePoint{0, 0}, std::nullopt), nullptr},
        {start("255", "223"), on(StagePoint{255, 223}, std::nullopt), nullptr},
        {start("256", "223"), std::nullopt, "the start (256, 223) lies outside the stage, 256 x 224 pixels, or on"},
        {start("255", "224"), std::nullopt, "the start (255, 224) lies outside"},
        {start("254.5", "222.5"), on(StagePoint{255, 223}, std::nullopt), nullptr},
        {start("255.49", "223.49"), on(StagePoint{255, 223}, std::nullopt), nullptr},
        {start("-0.49", "-0.49"), on(StagePoint{0, 0}, std::nullopt), nullptr},
        {start("255.5", "0"), std::nullopt, "the start (256, 0) lies outside the stage, 256 x 224 pixels"},
        {start("257", "0"), std::nullopt, "the start (257, 0) lies outside"},
        {start("0", "224.5"), std::nullopt, "the start (0, 225) lies outside"},
        {start("-0.5", "0"), std::nullopt, "the start (-1, 0) lies outside"},
        {start("0", "-1"), std::nullopt, "the start (0, -1) lies outside"},
        {start("10000000", "0"), std::nullopt, "the start (10000000, 0) lies outside the stage"},
        {start("10000000.5", "0"), std::nullopt, "the start lies far outside any stage"},
        {start("0", "-10000001"), std::nullopt, "the start lies far outside any stage"},
        {point("255", "223"), on(std::nullopt, Rect{255, 223, 0, 0}), nullptr},
        {point("256", "223"), std::nullopt, "the goal at (256, 223) lies outside the stage"},
        {point("255", "224"), std::nullopt, "the goal at (255, 224) lies outside the stage"},
        {point("257", "224"), std::nullopt, "the goal at (257, 224) lies outside the stage"},
        {point("256", "225"), std::nullopt, "the goal at (256, 225) lies outside the stage"},
        {goal("240", "208", "16", "16"), on(std::nullopt, Rect{240, 208, 16, 16}), nullptr},
        {goal("-15", "-15", "16", "16"), on(std::nullopt, Rect{-15, -15, 16, 16}), nullptr}, // its last pixel inside
        {goal("-16", "0", "16", "16"), std::nullopt, "the goal at (-16, 0) lies outside the stage"},
        {goal("256", "0", "16", "16"), std::nullopt, "the goal at (256, 0) lies outside the stage"},
        {goal("-17", "0", "16", "16"), std::nullopt, "the goal at (-17, 0) lies outside the stage"},
        {goal("0", "-17", "16", "16"), std::nullopt, "the goal at (0, -17) lies outside the stage"},
        {goal("0", "0", "-0.5", "0"), std::nullopt, "the goal at (0, 0) is -1 x 0 pixels"},
        {goal("0", "0", "0", "-1"), std::nullopt, "is 0 x -1 pixels"},
        {goal("0", "0", "10000000.5", "1"), std::nullopt, "the goal lies far outside any stage"},
    };
    for (const auto& c : cases) {
        // Built anew for each case because the lambdas hold `c` by reference. The layer is empty
        // and valid, so only the marks can cause a refusal.
        const std::vector<std::pair<const char*, std::function<PlayerStageData()>>> readers = {
            {"JSON", [&] { return ReadJson(Json("\"data\": [" + Csv(Gids({})) + "]", 1, 32, c.objects.first)); }},
#if KELVANE_HAVE_TMX
            {"XML",
             [&] {
                 // Uses the second string of the pair; the JSON reader above takes the first.
                 return ReadXml(Xml("<data encoding=\"csv\">" + Csv(Gids({})) + "</data>", 1, 32, c.objects.second));
             }},
#endif
        };
        for (const auto& [format, read] : readers) {
            SCOPED_TRACE(std::string(format) + ": " + c.objects.first);
            if (!c.marks) {
                // `read` returns a stage, but Problem takes a function returning nothing;
                // std::function accepts it and drops the result.
                const std::string problem = Problem(read);
                EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
                continue;
            }
            // Compares start and goal together, so a mark that appears where none was given fails
            // as well.
            EXPECT_EQ(read().marks, *c.marks);
        }
    }
}

// The gids a reader takes before the tileset's rules: any 32-bit number, nothing past it or below
// 0; the top bits then are flips.
TEST(TiledEdges, AGidIsAnyThirtyTwoBitNumber) {
    struct Case {
        // Text rather than a number, because 4294967296 and -1 do not fit the 32 bits of a gid.
        std::string gid;
        const char* json; // the problem in each reader
        const char* xml;
    };
    // 4294967295 passes both readers and is refused only by the stage's rule on flips. The other
    // two are stopped by the reader itself, so their wording differs between the formats.
    const Case cases[] = {
        {"4294967295", "the tile at column 0, row 0 is flipped or rotated",
         "the tile at column 0, row 0 is flipped or rotated"},
        {"4294967296", "the layer \"stage\": its data holds 4294967296, not a tile's gid",
         "a tile's gid is 4294967296"},
        {"-1", "its data holds -1, not a tile's gid", "a tile's gid is -1"},
    };
    for (const Case& c : cases) {
        std::string gids = Csv(Gids({}));
        // The text starts with the "0" of the first cell. Replacing that one character puts the
        // gid at column 0, row 0 and leaves the count at 224.
        gids.replace(0, 1, c.gid);
        EXPECT_NE(Problem([&] { ReadJson(Json("\"data\": [" + gids + "]")); }).find(c.json), std::string::npos)
            << c.gid;
#if KELVANE_HAVE_TMX
        std::string tiles = "<tile gid=\"" + c.gid + "\"/>";
        // 223 tiles without a gid follow the tested one, so the layer has its full 224 and the
        // count cannot be what is refused.
        for (int k = 1; k < kCells; ++k) tiles += "<tile/>";
        EXPECT_NE(Problem([&] { ReadXml(Xml("<data>" + tiles + "</data>")); }).find(c.xml), std::string::npos) << c.gid;
#endif
    }
    EXPECT_NE(Problem([&] {
                  // substr(1) drops the first "0", so the list starts "1.5,0,0" and keeps 224
                  // entries. A fraction is refused, not rounded as a mark's position is.
                  ReadJson(Json("\"data\": [1.5" + Csv(Gids({})).substr(1) + "]"));
              }).find("its data holds 1.5, not a tile's gid"),
              std::string::npos);
}

} // namespace
} // namespace kelvane::testing
