// Tiled maps as player's stages: what the JSON and XML readers accept, every kind of map they
// refuse and how they name it, and the round trips through kelvane-assets convert. The XML maps
// are the table tests/fixtures/tmx_cases.json, which the page's reading of .tmx is checked
// against as well (tests/web/browser.test.mjs).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "game/data_files.hpp"
#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "host/stage_file.hpp"
#include "host/stage_name.hpp"
#include "host/tiled.hpp"
#include "game_fixture.hpp"
#include "scratch_dir.hpp"

namespace kelvane::testing {
namespace {

// A 16 x 14 map: a floor of tile 1 (gid 2) on the bottom row, the start on it at x 40.
std::string CsvGids() { return FloorGidsCsv(); }
// The same gids as little-endian bytes in base64: plain, and compressed (made with Python's zlib
// and gzip modules).
const std::string kBase64Plain =
    std::string(1110, 'A') + "IAAAACAAAAAgAAAAIAAAACAAAAAgAAAAIAAAACAAAAAgAAAAIAAAACAAAAAgAAAAIAAAACAAAAAgAAAAIAAAA=";
// Both compressed forms must inflate to the same 896 bytes as the plain one: 16 x 14 = 224 gids of
// 4 bytes each.
const std::string kBase64Zlib = "eNpjYBgFo2AUkAuYKMQAB8AAIQ==";
const std::string kBase64Gzip = "H4sIAAAAAAACA2NgGAWjYBSQC5goxABB+vTBgAMAAA==";

// The other tests edit this text by exact substring, so its spacing, key order and line breaks
// matter as much as its values. The start's y of 208 is 13 * 16, the top edge of the bottom row,
// and the goal reaches down to the same edge: 160 + 48 = 208.
std::string JsonMap() {
    return R"({"type": "map", "orientation": "orthogonal", "infinite": false,
 "width": 16, "height": 14, "tilewidth": 16, "tileheight": 16,
 "tilesets": [{"firstgid": 1, "name": "tiles", "tilewidth": 16, "tileheight": 16, "columns": 16,
               "tilecount": 32, "image": "zorvel.bmp"}],
 "layers": [
  {"type": "tilelayer", "name": "stage", "width": 16, "height": 14, "data": [)" +
           CsvGids() + R"(]},
  {"type": "objectgroup", "name": "marks", "objects": [
    {"name": "start", "point": true, "x": 40, "y": 208},
    {"name": "goal", "x": 200, "y": 160, "width": 16, "height": 48}]}
 ]}
)";
}

// Changes the first occurrence only, so a caller whose target appears more than once must include
// enough of its surroundings. A target that is not found fails the test but still returns the text
// unchanged. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Checks the stage against the numbers in JsonMap, so the two must change together. A gid is the
// cell's number plus the tileset's firstgid: gid 2 becomes cell 1, and gid 0 becomes kEmptyCell.
void ExpectTheFixturesStage(const PlayerStageData& stage) {
    EXPECT_EQ(stage.stage.width, 256);
    EXPECT_EQ(stage.stage.height, 224);
    // The sizes are asserted, not expected, because the loop below indexes 16 columns and row 13.
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(stage.stage.map.columns(), 16);
    ASSERT_EQ(stage.stage.map.rows(), 14);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(stage.stage.map.at(c, 13), 1);
        EXPECT_EQ(stage.stage.map.at(c, 0), kEmptyCell);
    }
    EXPECT_EQ(stage.marks.start, (StagePoint{40, 208}));
    EXPECT_EQ(stage.marks.goal, (Rect{200, 160, 16, 48}));
}

TEST(TiledRead, EveryLayerEncodingGivesTheSameStage) {
    const std::string json = JsonMap();
    // Has to repeat the data member of JsonMap character for character, since Replace searches for
    // it.
    const std::string array = "\"data\": [" + CsvGids() + "]";
    const std::vector<std::string> jsonData = {
        array, R"("encoding": "csv", "data": ")" + CsvGids() + "\"",
        R"("encoding": "base64", "data": ")" + kBase64Plain + "\"",
        R"("encoding": "base64", "compression": "zlib", "data": ")" + kBase64Zlib + "\"",
        R"("encoding": "base64", "compression": "gzip", "data": ")" + kBase64Gzip + "\""};
    // The first entry replaces the array with itself and so reads the unedited map. The others
    // swap in an encoding, with nothing else in the map changed. Fifty characters of trace are
    // enough to show the encoding and compression without the long data.
    for (const std::string& data : jsonData) {
        SCOPED_TRACE(data.substr(0, 50));
        ExpectTheFixturesStage(StageFromTiled(ParseTiledJson(Replace(json, array, data), "m.tmj"), "m.tmj"));
    }
}

// Each case makes one edit to a map that reads well and expects a particular message. An edit
// often leaves the map wrong in a second way: a map width of 1025 no longer agrees with the layer,
// which is still 16 wide. The cases therefore also fix which problem is reported first, and
// reordering the reader's checks can break them.
TEST(TiledRead, WhatAStageCannotBeIsNamed) {
    struct Case {
        std::string from, to, problem;
    };
    const std::string array = "\"data\": [" + CsvGids() + "]";
    // 2147483650 is 2^31 + 2: the floor's gid 2 with the top bit set, which Tiled uses as a flip
    // flag. Cutting two characters drops the first gid and its comma, so the new value takes the
    // place of column 0, row 0 and the count stays at 224.
    const std::string flipped = "\"data\": [2147483650," + CsvGids().substr(2) + "]";
    // With firstgid 1 and 32 tiles the valid gids are 1 to 32, so 33 is the first one past the
    // end.
    const std::string beyond = "\"data\": [33," + CsvGids().substr(2) + "]";
    // Drops the first gid without putting another in its place, which leaves 223.
    const std::string shorter = "\"data\": [" + CsvGids().substr(2) + "]";
    const std::string tileLayer = R"({"type": "tilelayer", "name": "stage")";
    // The edit text "width, height, tilewidth" picks out the map's own size, as the layer's size
    // is followed by its data instead. Some numbers: the base64 "AAAA" is 3 bytes, less than one
    // 4-byte gid, hence 0 tiles; a layer 17 wide needs 17 * 14 = 238 cells; and 4294967296 squared
    // is 2^64, which wraps to 0 in 64 bits, so the layer's sides have to be judged before they are
    // multiplied.
    const std::vector<Case> cases = {
        {"\"width\": 16, \"height\": 14, \"tilewidth\"", "\"width\": 16,, \"tilewidth\"", "line 2"},
        {"\"width\": 16, \"height\": 14, \"tilewidth\"", "\"width\": 16e999, \"height\": 14, \"tilewidth\"",
         "not a JSON file: number overflow"},
        {"\"type\": \"map\"", "\"type\": \"tileset\"", "not a Tiled map"},
        {"\"orthogonal\"", "\"isometric\"", "the map is isometric; a stage is an orthogonal map"},
        {"\"infinite\": false", "\"infinite\": true", "the map is infinite"},
        {"\"tilewidth\": 16, \"tileheight\": 16,\n", "\"tilewidth\": 32, \"tileheight\": 32,\n", "32 x 32 pixels"},
        {"\"width\": 16, \"height\": 14, \"tilewidth\"", "\"width\": 1025, \"height\": 14, \"tilewidth\"",
         "at most 1024 columns"},
        {"\"width\": 16, \"height\": 14, \"tilewidth\"", "\"width\": 15, \"height\": 14, \"tilewidth\"",
         "smaller than the view"},
        {"\"firstgid\": 1,", "\"firstgid\": 1, \"source\": \"tiles.tsx\",", "external file (tiles.tsx)"},
        {"\"tilesets\": [{",
         "\"tilesets\": [{\"firstgid\": 40, \"tilewidth\": 16, \"tileheight\": 16, \"tilecount\": 1}, {",
         "the map has 2 tilesets"},
        {"\"columns\": 16", "\"columns\": 8", "8 columns"},
        {array, flipped, "the tile at column 0, row 0 is flipped or rotated"},
        {array, beyond, "the tile at column 0, row 0 has the gid 33, which lies beyond the tileset's 32 tiles"},
        {array, shorter, "223 tiles for its 224 cells"},
        {array, "\"data\": [-1," + CsvGids().substr(2) + "]", "not a tile's gid"},
        {array, R"("encoding": "base64", "compression": "zstd", "data": "KLUv/Q==")", "zstd"},
        {array, R"("encoding": "base64", "data": "AAA*")", "not base64"},
        {array, R"("encoding": "base64", "compression": "zlib", "data": "eNpjYBgFo2AU")", "damaged or cut short"},
        {array, R"("encoding": "base64", "data": "AAAA")", "holds 0 tiles where the layer has 224 cells"},
        {array, R"("chunks": [], "data": [])", "in chunks"},
        {tileLayer, R"({"type": "imagelayer", "name": "sky"}, )" + tileLayer, "\"sky\" of the kind imagelayer"},
        {tileLayer, tileLayer + ", \"width\": 16, \"height\": 14, " + array + "}, " + tileLayer,
         "more than one tile layer"},
        {"\"name\": \"stage\", \"width\": 16", "\"name\": \"stage\", \"width\": 17",
         "its data holds 224 tiles for its 238 cells"},
        {"\"name\": \"stage\", \"width\": 16, \"height\": 14",
         "\"name\": \"stage\", \"width\": 4294967296, \"height\": 4294967296",
         "the layer \"stage\": it is 4294967296 x 4294967296 tiles, larger than any stage may be"},
        {"\"name\": \"stage\", \"width\": 16, \"height\": 14", "\"name\": \"stage\", \"width\": -16, \"height\": 14",
         "the layer \"stage\": its size, -16 x 14 tiles, is negative"},
        {"\"width\": 16, \"height\": 14, \"tilewidth\"", "\"width\": 16, \"height\": -14, \"tilewidth\"",
         "the stage's size, 16 x -14 tiles, is negative"},
        // Compressed data is exactly one stream: nothing after it, not a second gzip member.
        {array, R"("encoding": "base64", "compression": "zlib", "data": "eNpjYBgFo2AUkAuYKMQAB8AAIWp1bms=")",
         "the layer's zlib data runs on for 4 bytes after its stream ends"},
        {array,
         R"("encoding": "base64", "compression": "gzip", )"
         R"("data": "H4sIAAAAAAACA2NgGAWjYBSQC5goxABB+vTBgAMAAB+LCAAAAAAAAgNjYBgFo2AUkAuYKMQAQfr0wYADAAA=")",
         "the layer's gzip data runs on for "},
        {array,
         R"("encoding": "base64", "compression": "gzip", "data": "H4sIAAAAAAACA2NgGAWjYBSQC5goxABB+vTBgAMAAAA=")",
         "the layer's gzip data runs on for 1 byte after its stream ends"},
        {"\"width\": 16, \"height\": 48}", "\"width\": -16, \"height\": -48}",
         "the goal at (200, 160) is -16 x -48 pixels: a goal's width and height are 0 (a point) or more"},
        {"{\"name\": \"start\", \"point\": true,", "{\"name\": \"start\",",
         "the start is a rectangle; it must be a point"},
        {"{\"name\": \"goal\",", "{\"name\": \"start\", \"point\": true, \"x\": 1, \"y\": 1}, {\"name\": \"goal\",",
         "more than one object named start"},
        {"{\"name\": \"goal\",", "{\"name\": \"goal\", \"ellipse\": true,",
         "the goal is an ellipse; it must be a point or a rectangle"},
        {"\"x\": 40, \"y\": 208", "\"x\": 40, \"y\": 300", "the start (40, 300) lies outside the stage"},
        {"\"x\": 40, \"y\": 208", "\"x\": \"40\", \"y\": 208", "\"x\" is \"40\", not a number"},
    };
    // An exception of another type is not caught here: it ends the whole test, and the cases after
    // it do not run. The reader therefore has to turn each of its failures into a DataFileError.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        try {
            // Parsing and building the stage share one try block because either step may be the
            // one that refuses: broken JSON stops in the first, while a map that parses may still
            // be no stage.
            StageFromTiled(ParseTiledJson(Replace(JsonMap(), c.from, c.to), "bad.tmj"), "bad.tmj");
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& e) {
            const std::string what = e.what();
            // rfind with position 0 can match only at the beginning, so this tests for a prefix:
            // the message must open with the file's name. The problem itself may stand anywhere
            // after it.
            EXPECT_EQ(what.rfind("bad.tmj: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
        }
    }
}

// A case of tests/fixtures/tmx_cases.json: its name, the .tmx text, and what reading it gives.
struct TmxCase {
    std::string name, text;
    nlohmann::json stage; // the stage it holds, or null
    std::string error;    // else the error, after the file's name and "line N: " where there is one
    // 0 means the expected error carries no line number.
    int line = 0;
};

// Reads and parses the table anew on each call. The keys name, tmx and cases must be present,
// because at() throws without them, while error and line fall back to an empty text and 0.
std::vector<TmxCase> TmxCases() {
    // The macro is joined to the path as adjacent string literals and no separator is added here,
    // so its value has to end in one.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(KELVANE_SOURCE_DIR "tests/fixtures/tmx_cases.json");
    const nlohmann::json table = nlohmann::json::parse(bytes.begin(), bytes.end());
    std::vector<TmxCase> cases;
    for (const nlohmann::json& c : table.at("cases")) {
        TmxCase tmx{c.at("name"), "", nullptr, c.value("error", ""), c.value("line", 0)};
        for (const nlohmann::json& line : c.at("tmx")) tmx.text += line.get<std::string>() + "\n";
        // A case refers to its stage by a key into the shared "stages" object, so several cases
        // can expect the same stage. A case without that key keeps the null from above and is
        // expected to fail.
        if (c.contains("stage")) tmx.stage = table.at("stages").at(c.at("stage").get<std::string>());
        cases.push_back(std::move(tmx));
    }
    return cases;
}

// The fixtures' map as a .tmx: the table's first case.
std::string TmxMap() { return TmxCases().front().text; }

// Compares a stage with an entry of the table's "stages". The table stores cell numbers as the
// game holds them, not gids, so they are compared without subtracting firstgid.
void ExpectStage(const PlayerStageData& got, const nlohmann::json& stage) {
    const auto& tiles = stage.at("tiles");
    // A wrong size must stop here, since the loop below takes its limits from the stage that was
    // read and uses them to index the table.
    ASSERT_EQ(got.stage.map.columns(), stage.at("columns").get<int>());
    ASSERT_EQ(got.stage.map.rows(), stage.at("rows").get<int>());
    // The pixel size is derived from the cell counts, so a table entry can describe only stages
    // whose size is whole tiles.
    EXPECT_EQ(got.stage.width, got.stage.map.columns() * kTileSize);
    EXPECT_EQ(got.stage.height, got.stage.map.rows() * kTileSize);
    // The table is a list of rows, indexed row first, while the map's at() takes the column first.
    for (int r = 0; r < got.stage.map.rows(); ++r)
        for (int c = 0; c < got.stage.map.columns(); ++c)
            EXPECT_EQ(got.stage.map.at(c, r),
                      tiles.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)).get<int>())
                << "column " << c << ", row " << r;
    const auto& start = stage.at("start");
    EXPECT_EQ(got.marks.start, (StagePoint{start.at(0), start.at(1)}));
    const auto& goal = stage.at("goal");
    // A goal is stored as x, y, width and height, in that order.
    EXPECT_EQ(got.marks.goal, (Rect{goal.at(0), goal.at(1), goal.at(2), goal.at(3)}));
}

TEST(TiledRead, EachTmxCaseGivesItsStageOrNamesItsProblemAndLine) {
    if (!CanReadTmx()) GTEST_SKIP() << "this build reads no .tmx";
    for (const TmxCase& c : TmxCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        if (!c.stage.is_null()) {
            ExpectStage(ReadPlayerStage(bytes, "case.tmx"), c.stage);
            continue;
        }
        try {
            ReadPlayerStage(bytes, "case.tmx");
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& e) {
            const std::string said = "case.tmx: " + (c.line ? "line " + std::to_string(c.line) + ": " : "") + c.error;
            EXPECT_EQ(std::string(e.what()).rfind(said, 0), 0u) << e.what();
        }
    }
}

// The map's properties, given as Tiled writes them in each format.
std::string JsonWithProperties(const std::string& properties) {
    // The newline and the space before "tilesets" are part of the search text and are put back
    // after the insertion. The new member ends in a comma so that the JSON stays well formed.
    return Replace(JsonMap(), "\n \"tilesets\"", "\n \"properties\": [" + properties + "],\n \"tilesets\"");
}
std::string TmxWithProperties(const std::string& properties) {
    // Relies on the table's first map having its tileset element on a line of its own, indented by
    // one space. Changing that layout in the table makes Replace report a failure here.
    return Replace(TmxMap(), "\n <tileset", "\n <properties>\n  " + properties + "\n </properties>\n <tileset");
}

// A stage's name for players is the map's string property "name", as long as a title can show it
// (64 characters, however many bytes they take), else its file's name without the extension.
TEST(TiledRead, TheNameIsTheMapsPropertyElseTheFilesName) {
    // Both names are exactly at the limit of 64 characters, but the second takes 128 bytes. A
    // check that counted bytes would refuse it.
    const std::string longest(64, 'x'), accents = [] {
        std::string s;
        for (int k = 0; k < 64; ++k) s += "\xC3\xA9"; // é, two bytes
        return s;
    }();
    // The same struct serves both lists below. In the first, name is the expected stage name; in
    // the second, name holds the expected problem and label is left empty.
    struct Case {
        std::string json, tmx; // the properties in each format; "" for none
        std::string label, name;
    };
    // The two file names show that only the last extension is removed: my.stage.tmj becomes
    // my.stage. The property may come with or without its type, and its key is case sensitive, so
    // "Name" is passed over and the file's name is used.
    const std::vector<Case> named = {
        {"", "", "levels/m.tmj", "m"},
        {"", "", "my.stage.tmj", "my.stage"},
        {R"({"name": "name", "type": "string", "value": "Crystal Run"})",
         R"(<property name="name" value="Crystal Run"/>)", "m.tmj", "Crystal Run"},
        {R"({"name": "name", "value": "Old Tiled"})", R"(<property name="name" type="string" value="Old Tiled"/>)",
         "m.tmj", "Old Tiled"},
        {R"({"name": "name", "type": "string", "value": ")" + longest + "\"}",
         R"(<property name="name" value=")" + longest + "\"/>", "m.tmj", longest},
        {R"({"name": "name", "type": "string", "value": ")" + accents + "\"}",
         R"(<property name="name" value=")" + accents + "\"/>", "m.tmj", accents},
        {R"({"name": "Name", "type": "string", "value": "not it"})", R"(<property name="Name" value="not it"/>)",
         "m.tmj", "m"},
    };
    for (const Case& c : named) {
        SCOPED_TRACE(c.name);
        // The label is passed to both steps: it stands in for the file's name when the map has no
        // name of its own. The XML reading below takes the same .tmj labels, because calling a
        // parser directly does not choose a format by extension.
        EXPECT_EQ(
            StageFromTiled(ParseTiledJson(c.json.empty() ? JsonMap() : JsonWithProperties(c.json), c.label), c.label)
                .name,
            c.name);
#if KELVANE_HAVE_TMX
        EXPECT_EQ(StageFromTiled(ParseTmx(c.tmx.empty() ? TmxMap() : TmxWithProperties(c.tmx), c.label), c.label).name,
                  c.name);
#endif
    }
    // A .dat brings no name, so the file's name is used here too, and an extension in capitals is
    // removed like any other.
    const std::vector<std::uint8_t> dat = EncodeMap(256, 224, TileMap(16, 14));
    EXPECT_EQ(ReadPlayerStage(dat, "old.DAT").name, "old");

    // Positions in the messages count characters from 1: in "two", newline, "lines" the newline is
    // character 4, and U+0085 is character 1 although it takes two bytes. The XML form writes that
    // newline as element text and the tab as a character reference, because an XML parser turns a
    // literal newline or tab inside an attribute into a space.
    const std::vector<Case> refused = {
        {R"({"name": "name", "type": "string", "value": ")" + longest + "y\"}",
         R"(<property name="name" value=")" + longest + "y\"/>", "",
         "is 65 characters long; a stage's name has at most 64"},
        {R"({"name": "name", "type": "string", "value": ""})", R"(<property name="name" value=""/>)", "", "is empty"},
        {R"({"name": "name", "type": "string", "value": "two\nlines"})",
         "<property name=\"name\">two\nlines</property>", "", "holds a control character (U+000A) at character 4"},
        {R"({"name": "name", "type": "string", "value": "tab\tbed"})", R"(<property name="name" value="tab&#9;bed"/>)",
         "", "holds a control character (U+0009) at character 4"},
        {R"({"name": "name", "type": "string", "value": "\u0085"})", "<property name=\"name\" value=\"\xC2\x85\"/>", "",
         "holds a control character (U+0085) at character 1"},
        {R"({"name": "name", "type": "int", "value": 7})", R"(<property name="name" type="int" value="7"/>)", "",
         "the map's property \"name\" is of the type int; a stage's name is a string"},
        {R"({"name": "name", "value": 7})", "<property name=\"name\" value=\"\xE9t\xE9\"/>", "",
         "\"value\" is 7, not a string"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            StageFromTiled(ParseTiledJson(JsonWithProperties(c.json), "bad.tmj"), "bad.tmj");
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.tmj: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
#if KELVANE_HAVE_TMX
        // In XML, the last case's bytes are Latin-1, not UTF-8.
        const std::string problem = c.name.starts_with("\"value\"") ? "is not UTF-8 text" : c.name;
        // Repeats the check for the XML form. The expected problem is the same except for the last
        // case, where the JSON is a valid number of the wrong type but the XML cannot be read as
        // text at all.
        try {
            StageFromTiled(ParseTmx(TmxWithProperties(c.tmx), "bad.tmx"), "bad.tmx");
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.tmx: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(problem), std::string::npos) << e.what();
        }
#endif
    }
}

// Runs kelvane-assets; its exit status.
int Assets(const std::string& args) {
    // The program's path is quoted for the shell in case it contains spaces. Callers have to quote
    // the paths in args themselves.
    std::string command = "\"";
    command += (std::filesystem::path(KELVANE_BIN_DIR) / "kelvane-assets").string();
    command += "\" ";
    command += args;
    // Error output is thrown away, so a test that expects a failure leaves no message in the log.
    // When a conversion fails unexpectedly, removing this shows why.
    command += " 2>/dev/null";
    const int status = std::system(command.c_str());
    // Anything but a normal exit becomes -1, which equals neither the 0 nor the 1 that the tests
    // compare with.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TiledConvert, StageFilesRoundTripByteForByte) {
    ScratchDir scratch;
    const std::filesystem::path dir = scratch.path();
    // The game's own stage, and one whose size is not whole tiles, with tiles from the sheet's
    // both rows and empty cells.
    TileMap odd(20, 15);
    // Cells where (c * 7 + r) % 34 is 0 or 1 are empty, the others get a number from 0 to 31.
    // Column 0 begins empty, empty, 2, 3; at column 4, row 8 the sum is 36, whose remainder by 34
    // is 2, so the cell is 36 % 32 = 4.
    for (int c = 0; c < 20; ++c)
        for (int r = 0; r < 15; ++r) odd.at(c, r) = (c * 7 + r) % 34 - 2 < 0 ? kEmptyCell : (c * 7 + r) % 32;
    // 20 * 16 + 9 = 329 by 15 * 16 + 3 = 243 pixels. The cell counts alone would give 320 x 240,
    // so the map has to carry the real size for the bytes to come back equal.
    WriteWholeFile(dir / "odd.dat", EncodeMap(20 * 16 + 9, 15 * 16 + 3, odd));
    const std::filesystem::path builtIn = std::filesystem::path(KELVANE_DATA_DIR) / kMapFile;
    for (const std::filesystem::path& dat : {builtIn, dir / "odd.dat"}) {
        for (const char* ext : {".tmj", ".tmx"}) {
            SCOPED_TRACE(dat.filename().string() + " via " + ext);
            if (std::string(ext) == ".tmx" && !CanReadTmx()) continue;
            const std::filesystem::path map = dir / (std::string("map") + ext), back = dir / "back.dat";
            // The file is shared by all passes. Without removing it, a conversion that wrote
            // nothing could be compared with the result of the pass before.
            std::filesystem::remove(back);
            ASSERT_EQ(Assets("convert \"" + dat.string() + "\" \"" + map.string() + "\""), 0);
            ASSERT_EQ(Assets("convert \"" + map.string() + "\" \"" + back.string() + "\""), 0);
            EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(dat));
            // The game reads the map as the same stage.
            const PlayerStageData stage = LoadPlayerStage(map);
            // The comparison above covers the tool in both directions; this one reads the same map
            // with the game's loader and encodes it again, so the two ways of reading cannot drift
            // apart.
            EXPECT_EQ(EncodeMap(stage.stage.width, stage.stage.height, stage.stage.map), ReadWholeFile(dat));
        }
    }
    // Tiled to Tiled keeps the start and the goal.
    const std::string json = JsonMap();
    WriteWholeFile(dir / "marks.tmj", std::vector<std::uint8_t>(json.begin(), json.end()));
    // Writing a .tmx is expected to work in every build. Only the reading on the next line depends
    // on CanReadTmx.
    ASSERT_EQ(Assets("convert \"" + (dir / "marks.tmj").string() + "\" \"" + (dir / "marks2.tmx").string() + "\""), 0);
    if (CanReadTmx()) ExpectTheFixturesStage(LoadPlayerStage(dir / "marks2.tmx"));
    // A tile number a Tiled map cannot hold is named, and nothing is written.
    TileMap bad(16, 14);
    // A cell becomes the gid cell + 1, so -7 would be written as -6, and a gid cannot be negative.
    bad.at(3, 2) = -7;
    WriteWholeFile(dir / "bad.dat", EncodeMap(256, 224, bad));
    EXPECT_EQ(Assets("convert \"" + (dir / "bad.dat").string() + "\" \"" + (dir / "bad.tmj").string() + "\""), 1);
    // The exit status alone would not show a half-written file left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.tmj"));
}

// A text source carries the start and the goal: from a map to text and back to either kind of
// map they stay, a rectangle as a rectangle and a point as a point.
TEST(TiledConvert, TextSourcesKeepTheStartAndTheGoal) {
    ScratchDir scratch;
    const std::filesystem::path dir = scratch.path();
    const std::string json = JsonMap();
    WriteWholeFile(dir / "marks.tmj", std::vector<std::uint8_t>(json.begin(), json.end()));
    ASSERT_EQ(Assets("convert \"" + (dir / "marks.tmj").string() + "\" \"" + (dir / "marks.txt").string() + "\""), 0);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(dir / "marks.txt");
    const std::string text(bytes.begin(), bytes.end());
    // Fixes the text format's layout: start, goal and grid on consecutive lines in that order,
    // with a rectangle goal written as x, y, width and height. The newline in front makes sure
    // that "start" begins a line.
    EXPECT_NE(text.find("\nstart 40 208\ngoal 200 160 16 48\ngrid\n"), std::string::npos) << text;
    for (const char* ext : {".tmj", ".tmx"}) {
        if (std::string(ext) == ".tmx" && !CanReadTmx()) continue;
        const std::filesystem::path map = dir / (std::string("again") + ext);
        ASSERT_EQ(Assets("convert \"" + (dir / "marks.txt").string() + "\" \"" + map.string() + "\""), 0) << ext;
        // The stage has now gone from map to text to map, and it is held to the same numbers as
        // the original.
        ExpectTheFixturesStage(LoadPlayerStage(map));
    }

    // Two numbers instead of four make the goal a point, which the stage holds as a rectangle of
    // size 0 x 0.
    const std::string point = Replace(text, "goal 200 160 16 48", "goal 200 190");
    WriteWholeFile(dir / "point.txt", std::vector<std::uint8_t>(point.begin(), point.end()));
    ASSERT_EQ(Assets("convert \"" + (dir / "point.txt").string() + "\" \"" + (dir / "point.tmj").string() + "\""), 0);
    EXPECT_EQ(LoadPlayerStage(dir / "point.tmj").marks.goal, (Rect{200, 190, 0, 0}));
    ASSERT_EQ(Assets("convert \"" + (dir / "point.tmj").string() + "\" \"" + (dir / "back.txt").string() + "\""), 0);
    // Byte equality also shows that the point is written back as "goal 200 190" and not with two
    // zeros added for its size.
    EXPECT_EQ(ReadWholeFile(dir / "back.txt"), ReadWholeFile(dir / "point.txt"));
}

// The map WriteTiledJson writes, built here as nlohmann-json's values and dumped by it: the
// expected text, from a path of its own (the gids' text spliced in as the writer lays it out).
std::string DumpedTiledJson(const MapData& stage, const StageMarks& marks, const TilesetImage& sheet,
                            const std::optional<std::string>& name) {
    using nlohmann::json;
    // The values are built as JSON objects, whose keys nlohmann-json keeps sorted. The order in
    // which keys are written here therefore has no effect on the text, but the writer under test
    // has to produce them in sorted order.
    const int columns = stage.map.columns(), rows = stage.map.rows();
    std::string data = "[";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Each row starts on a new line indented by three spaces, with the comma closing the
            // row before it. Two rows of two cells would give "[", then "0,0," on one line and
            // "2,2]" on the next.
            data += c > 0 ? "," : r == 0 ? "\n   " : ",\n   ";
            const std::int32_t cell = stage.map.at(c, r);
            data += std::to_string(cell == kEmptyCell ? 0 : cell + 1);
        }
    data += "]";
    // Start, goal and things draw their ids from one sequence in this order, and what the stage
    // lacks uses none. Whatever is left at the end becomes nextobjectid: a goal alone has id 1 and
    // leaves 2.
    int nextId = 1;
    json objects = json::array();
    if (marks.start)
        objects.push_back({{"id", nextId++},
                           {"name", "start"},
                           {"type", ""},
                           {"point", true},
                           {"x", marks.start->x},
                           {"y", marks.start->y},
                           {"width", 0},
                           {"height", 0},
                           {"rotation", 0},
                           {"visible", true}});
    if (marks.goal) {
        json goal = {{"id", nextId++},          {"name", "goal"},     {"type", ""},
                     {"x", marks.goal->x},      {"y", marks.goal->y}, {"width", marks.goal->w},
                     {"height", marks.goal->h}, {"rotation", 0},      {"visible", true}};
        // Both sides must be 0. A goal 1 wide and 0 high stays a rectangle and gets no "point"
        // member.
        if (marks.goal->w == 0 && marks.goal->h == 0) goal["point"] = true;
        objects.push_back(goal);
    }
    json things = json::array();
    for (const StageThing& thing : marks.things) {
        const std::string kind = ThingKindName(thing.kind);
        json o = {{"id", nextId++},         {"name", kind},      {"type", kind},
                  {"x", thing.area.x},      {"y", thing.area.y}, {"width", thing.area.w},
                  {"height", thing.area.h}, {"rotation", 0},     {"visible", true}};
        // Spikes cover an area; every other kind is written as a point, whatever size its area
        // has.
        if (thing.kind != ThingKind::Spikes) o["point"] = true;
        if (thing.kind == ThingKind::Walker)
            o["properties"] = json::array(
                {{{"name", "direction"}, {"type", "string"}, {"value", thing.startsRight ? "right" : "left"}}});
        things.push_back(o);
    }
    json layers = json::array();
    // The gids go in as a placeholder string, because dump() would put each number of an array on
    // a line of its own.
    layers.push_back({{"id", 1},
                      {"name", "stage"},
                      {"type", "tilelayer"},
                      {"width", columns},
                      {"height", rows},
                      {"x", 0},
                      {"y", 0},
                      {"opacity", 1},
                      {"visible", true},
                      {"data", "@DATA@"}});
    // This layer is written even when there is neither start nor goal, with an empty list of
    // objects.
    layers.push_back({{"id", 2},
                      {"name", "marks"},
                      {"type", "objectgroup"},
                      {"draworder", "topdown"},
                      {"x", 0},
                      {"y", 0},
                      {"opacity", 1},
                      {"visible", true},
                      {"objects", objects}});
    // Left out when there is nothing to hold, which is why nextlayerid below is 3 or 4.
    if (!things.empty())
        layers.push_back({{"id", 3},
                          {"name", "things"},
                          {"type", "objectgroup"},
                          {"draworder", "index"},
                          {"x", 0},
                          {"y", 0},
                          {"opacity", 1},
                          {"visible", true},
                          {"objects", things}});
    json map = {{"type", "map"},
                {"version", "1.10"},
                {"orientation", "orthogonal"},
                {"renderorder", "right-down"},
                {"infinite", false},
                {"width", columns},
                {"height", rows},
                {"tilewidth", 16},
                {"tileheight", 16},
                {"nextlayerid", marks.things.empty() ? 3 : 4},
                {"nextobjectid", nextId},
                {"layers", layers},
                {"tilesets", json::array({{{"firstgid", 1},
                                           {"name", "tiles"},
                                           {"image", sheet.name},
                                           {"imagewidth", sheet.width},
                                           {"imageheight", sheet.height},
                                           {"tilewidth", 16},
                                           {"tileheight", 16},
                                           {"columns", sheet.width / 16},
                                           {"tilecount", (sheet.width / 16) * (sheet.height / 16)},
                                           {"margin", 0},
                                           {"spacing", 0}}})}};
    // The member "properties" appears only if there is at least one. The stage's size in pixels is
    // recorded only when it differs from the cells: 16 columns and a width of 265 give a
    // stageWidth of 265, a width of 256 gives none.
    json properties = json::array();
    if (name) properties.push_back({{"name", "name"}, {"type", "string"}, {"value", *name}});
    if (stage.width != columns * 16)
        properties.push_back({{"name", "stageWidth"}, {"type", "int"}, {"value", stage.width}});
    if (stage.height != rows * 16)
        properties.push_back({{"name", "stageHeight"}, {"type", "int"}, {"value", stage.height}});
    if (!properties.empty()) map["properties"] = properties;
    std::string text = map.dump(1) + "\n";
    // 8 is the length of the placeholder with its two quotes. Sorted keys put "layers" before
    // "properties" and "tilesets", so the first match is the layer's data even if the stage or the
    // sheet bears the same text as its name.
    text.replace(text.find("\"@DATA@\""), 8, data);
    return text;
}

StageThing Thing(ThingKind kind, int x, int y, int w = 0, int h = 0, bool right = false) {
    return StageThing{kind, Rect{x, y, w, h}, right};
}

// The text is nlohmann-json's dump of the same map, byte for byte, for stages with every mark and
// thing, names that need escaping, the largest stage; and it reads back as what was written.
TEST(TiledWrite, TheTextIsJsonsDumpOfTheMapAndReadsBack) {
    std::vector<std::string> rows(14, std::string(16, '.'));
    rows[0] = "#..............#", rows[13] = std::string(16, '#');
    MapData small = StageFromText(rows);
    // Cell 31 is written as gid 32, the highest that a 32-tile set with firstgid 1 allows.
    small.map.at(1, 1) = 31; // the sheet's last tile
    // A size that is not whole tiles: the properties stageWidth and stageHeight.
    MapData odd = small;
    // 265 x 225 pixels on 16 x 14 cells, so both size properties are written. The next stage
    // changes only the width, to 271, and gets stageWidth alone.
    odd.width = 16 * 16 + 9, odd.height = 14 * 16 + 1;
    MapData oddWidth = small; // one past whole tiles, and the most
    oddWidth.width = 16 * 16 + 15;
    MapData largest = StageFromText(std::vector<std::string>(16, std::string(1024, '.')));
    // One tile in each column, running diagonally over the 16 rows and through all 32 tile
    // numbers, while the other cells stay empty.
    for (int c = 0; c < 1024; ++c) largest.map.at(c, c % 16) = c % 32;
    StageMarks every{StagePoint{20, 200}, Rect{200, 100, 16, 32}};
    every.things = {Thing(ThingKind::Spikes, 0, 208, 48, 16),
                    Thing(ThingKind::Gem, 50, 90),
                    Thing(ThingKind::Target, 60, 90),
                    Thing(ThingKind::Checkpoint, 120, 200),
                    Thing(ThingKind::Walker, 140, 208, 0, 0, true),
                    Thing(ThingKind::Walker, 160, 208)};
    // 1024 columns are 16384 pixels, so a goal at x 16383 sits on the last pixel inside the stage.
    StageMarks many{StagePoint{8, 100}, Rect{16383, 0, 0, 0}};
    for (std::size_t k = 0; k < kMaxStageThings; ++k) {
        const auto kind = static_cast<ThingKind>(k % kThingKinds);
        const bool spikes = kind == ThingKind::Spikes;
        // Only spikes get an area, in line with the writer, which marks every other kind as a
        // point. One thing every 16 pixels keeps all the places different.
        many.things.push_back(Thing(kind, static_cast<int>(k) * 16 + 8, 200, spikes ? 16 : 0, spikes ? 8 : 0,
                                    kind == ThingKind::Walker && k % 2 == 1));
    }
    // Every control character, DEL, the quote and the backslash; UTF-8 of 2 to 4 bytes at the
    // edges of each length and around the surrogates.
    std::string controls;
    for (char c = 1; c < 0x20; ++c) controls += c;
    // The space after \x7F is needed: a hex escape takes in every hex digit that follows, and the
    // "e" of "end" is one.
    const std::string escapes = "a \"quoted\" \\name\\ " + controls + "\x7F end";
    const std::string unicode =
        "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 "
        "\xF4\x8F\xBF\xBF Zurück über die Brücke \xE2\x98\x85";
    struct Case {
        const char* what;
        // A reference, so the stages named in the table have to outlive it; they are locals
        // declared above.
        const MapData& stage;
        StageMarks marks;
        std::optional<std::string> name;
        // Cases that give no sheet use the default TilesetImage, both for writing and for the
        // expected text.
        TilesetImage sheet = {};
        bool aStage = true; // a stage StageFromTiled reads back
    };
    const Case cases[] = {
        {"no marks", small, StageMarks{}, std::nullopt},
        {"a start only", small, StageMarks{StagePoint{40, 48}, std::nullopt}, std::nullopt},
        {"a point goal only", small, StageMarks{std::nullopt, Rect{30, 20, 0, 0}}, std::nullopt},
        {"a goal 1 wide and 0 high, a rectangle", small, StageMarks{std::nullopt, Rect{30, 20, 1, 0}}, std::nullopt},
        {"a goal 0 wide and 1 high, a rectangle", small, StageMarks{std::nullopt, Rect{30, 20, 0, 1}}, std::nullopt},
        {"every thing and direction, a rectangle goal", small, every, "Proving Ground"},
        {"a size not whole tiles", odd, every, std::nullopt},
        {"a width not whole tiles", oddWidth, StageMarks{}, "w"},
        {"escapes", small, every, escapes},
        {"non-ASCII UTF-8", small, StageMarks{StagePoint{1, 2}, std::nullopt}, unicode},
        {"an empty name", small, StageMarks{}, ""},
        {"negative places, outside any stage", small, StageMarks{StagePoint{-3, -1}, Rect{-20, -5, 4, 2}}, std::nullopt,
         TilesetImage{}, false},
        {"another sheet, with escapes in its name", small, StageMarks{}, std::nullopt,
         TilesetImage{"tiles/\"my\"\\sheet\t\xC3\xA9.bmp", 512, 64}},
        {"the largest stage, with the most things", largest, many, "Zurück über die Brücke \xE2\x98\x85"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The writer's text is compared first with the independent dump, then parsed again. An
        // error shared by writer and reader would pass a round trip alone, but not the comparison.
        const std::string text = WriteTiledJson(c.stage, c.marks, c.sheet, "w.tmj", c.name);
        EXPECT_EQ(text, DumpedTiledJson(c.stage, c.marks, c.sheet, c.name));
        const TiledMap map = ParseTiledJson(text, "w.tmj");
        // The name is compared as an optional, so an empty name has to come back as empty and not
        // as absent.
        EXPECT_EQ(map.name, c.name);
        ASSERT_EQ(map.tilesets.size(), 1u);
        // Counted in whole tiles: the 512 x 64 sheet gives 32 * 4 = 128.
        EXPECT_EQ(map.tilesets[0].tileCount, (c.sheet.width / 16) * (c.sheet.height / 16));
        // These maps are written correctly but are no stage for the reader: marks outside the
        // stage, a sheet that is not 256 pixels wide, or a name players may not see, such as the
        // empty one. For them the checks above are all that applies.
        if (!c.aStage || c.sheet.width != 256 || (c.name && StageNameProblem(*c.name))) continue;
        const PlayerStageData back = StageFromTiled(map, "w.tmj");
        EXPECT_EQ(back.stage.width, c.stage.width);
        EXPECT_EQ(back.stage.height, c.stage.height);
        // The encoded bytes compare all cells in one step.
        EXPECT_EQ(EncodeMap(back.stage.width, back.stage.height, back.stage.map),
                  EncodeMap(c.stage.width, c.stage.height, c.stage.map));
        EXPECT_EQ(back.marks, c.marks);
    }
    // A name that is not UTF-8 (a stray or missing continuation byte, an overlong form, a
    // surrogate, past U+10FFFF) is refused, as nlohmann-json's dump refuses it, naming the file.
    for (const char* bad :
         {"\x80", "a\xC3", "\xC3(", "\xE2\x82", "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF",
          "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF"}) {
        // Printed through gtest, which escapes the bytes that are not valid text.
        SCOPED_TRACE(::testing::PrintToString(std::string(bad)));
        // First makes sure that the library refuses the name as well, by its strict handling of
        // UTF-8 in dump(). The writer must refuse the same names, but with a DataFileError that
        // carries the file's name.
        EXPECT_THROW(DumpedTiledJson(small, StageMarks{}, TilesetImage{}, std::string(bad)),
                     nlohmann::json::type_error);
        try {
            WriteTiledJson(small, StageMarks{}, TilesetImage{}, "w.tmj", std::string(bad));
            ADD_FAILURE() << "written";
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("w.tmj: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("not UTF-8"), std::string::npos) << e.what();
        }
    }
}

TEST(StageFile, TheKindIsTheExtensionAndABadOneIsNamed) {
    ScratchDir scratch;
    const std::filesystem::path dir = scratch.path();
    // Refused for its extension, which no stage format uses.
    WriteWholeFile(dir / "stage.png", std::vector<std::uint8_t>{1, 2, 3});
    WriteWholeFile(dir / "tiny.dat", EncodeMap(128, 224, TileMap(8, 14)));
    struct Case {
        std::filesystem::path file;
        std::string problem;
    };
    // The file none.tmj does not exist. For it the message is only required to name the file. The
    // tiny stage has enough rows, but 8 columns are too few.
    for (const Case& c :
         {Case{dir / "stage.png", "not a stage file this game reads"}, Case{dir / "none.tmj", "none.tmj"},
          Case{dir / "tiny.dat", "8 x 14 tiles, smaller than the view"}}) {
        try {
            LoadPlayerStage(c.file);
            ADD_FAILURE() << c.problem;
        } catch (const DataFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.file.filename().string()), std::string::npos) << e.what();
        }
    }
}

// A stage file is refused before it is read when it cannot be a stage: not a regular file (a
// folder, a pipe, a link to an endless device), or larger than the largest stage needs. Exactly at
// the limit it is read (and judged by its content); one byte past, it is not.
TEST(StageFile, WhatCannotBeAStageIsRefusedBeforeItIsRead) {
    ScratchDir scratch;
    const std::filesystem::path dir = scratch.path();
    std::filesystem::create_directory(dir / "folder.tmj");
    // Opening a pipe to read waits until someone opens it to write, and nobody does here. A loader
    // that opened the file before checking its kind would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir / "pipe.tmj").c_str(), 0600), 0);
    // /dev/zero never comes to an end. The check must look at what the link points to, not at the
    // link's own name.
    std::filesystem::create_symlink("/dev/zero", dir / "endless.tmj");
    // Creates a file of the given size and returns its path, so that it can be used directly in
    // the table below. The whole table is built before the first case runs.
    const auto sized = [&](const char* name, std::uintmax_t size) {
        WriteWholeFile(dir / name, std::vector<std::uint8_t>{});
        std::filesystem::resize_file(dir / name, size); // zeros, and no time to write them
        return dir / name;
    };
    const std::string limit = std::to_string(kMaxStageFileBytes);
    struct Case {
        std::filesystem::path file;
        std::string problem;
    };
    // The .tmx case is not guarded by CanReadTmx: its size has to be refused even in a build that
    // cannot read the format. The file exactly at the limit consists of zeros, so it passes the
    // size check and fails in the JSON parser, which shows that it was read.
    for (const Case& c :
         {Case{dir / "folder.tmj", "folder.tmj: cannot open file (it is a directory)"},
          Case{dir / "pipe.tmj", "pipe.tmj: not a regular file"},
          Case{dir / "endless.tmj", "endless.tmj: not a regular file"},
          Case{sized("huge.tmj", kMaxStageFileBytes + 1),
               "huge.tmj: the file is " + std::to_string(kMaxStageFileBytes + 1) +
                   " bytes, more than any stage needs: at most " + limit + " bytes (4 MiB: the largest stage"},
          Case{sized("huge.tmx", 200'000'000), "huge.tmx: the file is 200000000 bytes, more than any stage needs"},
          Case{sized("limit.tmj", kMaxStageFileBytes), "limit.tmj: not a JSON file"}}) {
        SCOPED_TRACE(c.problem);
        try {
            LoadPlayerStage(c.file);
            ADD_FAILURE() << "read";
        } catch (const DataFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    // Bytes a host has read itself are held to the same limit.
    try {
        ReadPlayerStage(std::vector<std::uint8_t>(kMaxStageFileBytes + 1, ' '), "big.tmj");
        ADD_FAILURE() << "read";
    } catch (const DataFileError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("big.tmj: the file is " + std::to_string(kMaxStageFileBytes + 1) + " bytes", 0),
            0u)
            << e.what();
    }
    try {
        // Blanks alone are no map, so this still has to fail. What counts is that the reason is
        // not the size.
        ReadPlayerStage(std::vector<std::uint8_t>(kMaxStageFileBytes, ' '), "big.tmj");
        ADD_FAILURE() << "read";
    } catch (const DataFileError& e) {
        EXPECT_EQ(std::string(e.what()).find("more than any stage needs"), std::string::npos) << e.what();
    }
}

// A host that has read the file itself (a page) hands over its name and bytes: the name's
// extension says the format unless the host says otherwise (a page's .tmx comes as Tiled JSON),
// and every error names the file.
TEST(StageFile, BytesInMemoryAreReadByTheirNameOrTheFormatGiven) {
    const auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    const std::vector<std::uint8_t> dat =
        EncodeMap(256, 224, StageFromText(std::vector<std::string>(14, std::string(16, '.'))).map);
    // Extensions are matched without regard to case, here .DAT and below .Tmj.
    EXPECT_EQ(ReadPlayerStage(dat, "mine.DAT").stage.map.columns(), 16);
    ExpectTheFixturesStage(ReadPlayerStage(bytes(JsonMap()), "m.Tmj"));
    // The given format wins over the .tmx in the name. No XML is read, so this must work in every
    // build.
    ExpectTheFixturesStage(ReadPlayerStage(bytes(JsonMap()), "m.tmx", StageFormat::TiledJson));
    // Takes it for granted that the table's first case is one that holds a stage, as TmxMap does.
    if (CanReadTmx()) ExpectStage(ReadPlayerStage(bytes(TmxCases().at(0).text), "m.tmx"), TmxCases().at(0).stage);

    struct Case {
        std::string text, name;
        std::optional<StageFormat> format;
        std::string error;
    };
    for (const Case& c : {Case{"{\n \"type\": \"map\",\n", "level.tmx", StageFormat::TiledJson,
                               "level.tmx: not a JSON file: parse error at line 3"},
                          Case{JsonMap(), "level.png", std::nullopt, "level.png: not a stage file this game reads"},
                          Case{"KLV", "short.dat", std::nullopt, "short.dat: "}}) {
        try {
            ReadPlayerStage(bytes(c.text), c.name, c.format);
            ADD_FAILURE() << c.error;
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
}

} // namespace
} // namespace kelvane::testing
