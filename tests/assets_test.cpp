// The data files built from assets/: they load, have the layouts the game reads, and every frame
// the game shows is drawn on transparent white. Also the builder's error messages and the stage's
// round trip through text.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.hpp"
#include "gfx/bmp.hpp"
#include "host/file_io.hpp"
#include "host/stage_file.hpp"
#include "host/tiled.hpp"
#include "game/game.hpp"
#include "game/tile_map.hpp"

namespace kelvane {
namespace {

const std::filesystem::path kDataDir = KELVANE_DATA_DIR;
const std::filesystem::path kBinDir = KELVANE_BIN_DIR;

// The list every script and test reads names the game's own files, in its start-up order.
TEST(DataFiles, TheListInAssetsIsTheGamesOwn) {
    std::ifstream list(std::filesystem::path(KELVANE_SOURCE_DIR) / "assets" / "data-files.txt");
    ASSERT_TRUE(list) << "assets/data-files.txt";
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#') names.push_back(line.substr(0, line.find_first_of(" \t")));
    EXPECT_EQ(names, std::vector<std::string>(kDataFiles.begin(), kDataFiles.end()));
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The bounding box of the non-white pixels of the w x h block at (x0, y0), in block coordinates.
Box OpaqueBox(const Bitmap& sheet, int x0, int y0, int w, int h) {
    Box b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (sheet.pixel(x0 + x, y0 + y) != kWhite) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(DataFiles, LoadThroughTheGamesLoadersWithTheirLayouts) {
    EXPECT_NO_THROW(Game game(LoadGameData(kDataDir)));

    const Bitmap hero = LoadBmp(kDataDir / kHeroSheetFile);
    EXPECT_EQ(hero.width(), 320);
    EXPECT_EQ(hero.height(), 96);
    const Bitmap shot = LoadBmp(kDataDir / kShotSheetFile);
    EXPECT_GE(shot.width(), 32);
    EXPECT_GE(shot.height(), 96);

    const Bitmap tiles = LoadBmp(kDataDir / kTileSheetFile);
    EXPECT_EQ(tiles.width(), 256);
    ASSERT_GE(tiles.height(), 16);
    EXPECT_EQ(tiles.height() % 16, 0);

    const MapData stage = ParseMap(ReadWholeFile(kDataDir / kMapFile), kMapFile);
    EXPECT_EQ(stage.width, 512);
    EXPECT_EQ(stage.height, 224);
    ASSERT_EQ(stage.map.columns(), 32);
    ASSERT_EQ(stage.map.rows(), 14);
    // Every cell is empty or a tile that the sheet holds.
    const int tileCount = 16 * (tiles.height() / 16);
    for (int c = 0; c < 32; ++c)
        for (int r = 0; r < 14; ++r) {
            const std::int32_t t = stage.map.at(c, r);
            EXPECT_TRUE(t == kEmptyCell || (t >= 0 && t < tileCount)) << "cell " << c << "," << r << " = " << t;
        }
    // The tile sheet holds at least 16 distinct tiles.
    int distinct = 0;
    for (int n = 0; n < tileCount; ++n) {
        bool seen = false;
        for (int m = 0; m < n && !seen; ++m) {
            bool same = true;
            for (int y = 0; y < 16 && same; ++y)
                for (int x = 0; x < 16 && same; ++x)
                    same = tiles.pixel((n % 16) * 16 + x, (n / 16) * 16 + y) ==
                           tiles.pixel((m % 16) * 16 + x, (m / 16) * 16 + y);
            seen = same;
        }
        if (!seen) ++distinct;
    }
    EXPECT_GE(distinct, 16);
}

TEST(DataFiles, EveryHeroFrameIsDrawnInsideItsCellOnTheFloorLine) {
    const Bitmap hero = LoadBmp(kDataDir / kHeroSheetFile);
    struct Case {
        int frame;
        bool onFloor; // feet on the cell's last row, where landing puts the floor
    };
    const std::array<Case, 14> cases{{{6, false},
                                      {10, true},
                                      {11, true},
                                      {12, true},
                                      {13, true},
                                      {14, true},
                                      {15, true},
                                      {16, false},
                                      {20, true},
                                      {21, true},
                                      {22, true},
                                      {23, true},
                                      {24, true},
                                      {25, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const Box b = OpaqueBox(hero, (c.frame % 10) * 32, (c.frame / 10) * 32, 32, 32);
        ASSERT_FALSE(b.empty());
        // A white margin on the left, the top and the right: no frame bleeds into its neighbour.
        EXPECT_GE(b.left, 1);
        EXPECT_GE(b.top, 1);
        EXPECT_LE(b.right, 30);
        if (c.onFloor) {
            EXPECT_EQ(b.bottom, 31);
        } else {
            EXPECT_LE(b.bottom, 30);
        }
    }
    // The slide fits under a ceiling tile: nothing above row 16 (head room is one tile row).
    EXPECT_GE(OpaqueBox(hero, 0, 32, 32, 32).top, 16);
    EXPECT_GE(OpaqueBox(hero, 0, 64, 32, 32).top, 16);
    // Standing and walking, the figure stays within the wall probes (columns 5 and 25) give or
    // take the outline; the firing frames' blaster reaches forward.
    for (int n : {11, 12, 13, 14, 15}) {
        const Box b = OpaqueBox(hero, (n % 10) * 32, (n / 10) * 32, 32, 32);
        EXPECT_GE(b.left, 4) << n;
        EXPECT_LE(b.right, 26) << n;
    }
    for (int n : {23, 24, 25}) EXPECT_GE(OpaqueBox(hero, (n % 10) * 32, 64, 32, 32).right, 28) << n;
    // The standing firing frames are drawn 4 px to the right: the blaster still ends in the cell.
    for (int n : {21, 22}) EXPECT_GE(OpaqueBox(hero, (n % 10) * 32, 64, 32, 32).right, 24) << n;
}

TEST(DataFiles, ShotFrameIsItsBrightCoreOnTransparentWhite) {
    const Bitmap shot = LoadBmp(kDataDir / kShotSheetFile);
    const Box b = OpaqueBox(shot, 0, 64, 32, 32);
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.left, 1);
    EXPECT_GE(b.top, 1);
    EXPECT_LE(b.right, 30);
    EXPECT_LE(b.bottom, 30);
    // Its brightest pixels lie in the shot's box, columns 12..19, rows 16..21.
    int brightest = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgb p = shot.pixel(x, 64 + y);
            if (p != kWhite) brightest = std::max(brightest, p.r + p.g + p.b);
        }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgb p = shot.pixel(x, 64 + y);
            if (p != kWhite && p.r + p.g + p.b == brightest) {
                EXPECT_TRUE(x >= 12 && x <= 19 && y >= 16 && y <= 21) << x << "," << y;
            }
        }
}

// Runs the asset builder; returns its exit status and what it printed.
struct ToolResult {
    int status;
    std::string output;
};
ToolResult RunBuilder(const std::string& args) {
    const std::string command = "\"" + (kBinDir / "kelvane-assets").string() + "\" " + args + " 2>&1";
    ToolResult r{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe)) r.output += buf.data();
    r.status = pclose(pipe);
    return r;
}

class AssetBuilder : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    kelvane::testing::ScratchDir scratch_;
    std::filesystem::path dir_ = scratch_.path();
};

TEST_F(AssetBuilder, SourceErrorsNameTheFileAndLine) {
    const std::string header = "sheet 8 4\ncells 4 2\ntransparent .\ncolour k 102030\n";
    struct Case {
        std::string kind, text, expected, size;
    };
    const std::string stage = "stage 32 32\ntile . -1\n";
    const std::string longest(64, 'n');
    const std::array<Case, 17> cases{{
        {"sheet", header + "frame 0\n.k..\n.kx.\n", "bad.txt:7: unknown character 'x'", ""},
        {"sheet", header + "frame 1\n.k..\n.k.\n", "bad.txt:7: row 1 of frame 1 has 3 characters, expected 4", ""},
        {"sheet", header + "frame 4\n....\n....\n", "bad.txt:5: frame 4 lies outside the 8x4 sheet", ""},
        {"sheet", header + "frame 0\n....\n", "bad.txt:6: frame 0 ends after 1 of 2 rows", ""},
        {"sheet", header + "colour w ffffff\n", "bad.txt:5: pure white is the transparent colour", ""},
        {"sheet", header, "bad.txt:1: the sheet is 8x4, it must be 320x96", "320x96"},
        {"stage", "stage 32 32\ntile . -1\ntile # 0\ngrid\n.#\n#\n", "bad.txt:6: grid row 1 has 1 cells, expected 2",
         ""},
        {"stage", "stage 32 32\ntile . -1\ngrid\n..\n.=\n", "bad.txt:5: unknown character '=' in column 1", ""},
        // The start and goal: after the stage's size, once each, inside the stage.
        {"stage", "start 8 16\n" + stage + "grid\n..\n..\n",
         "bad.txt:1: \"stage WIDTH HEIGHT\" must come before the start", ""},
        {"stage", stage + "start 8 33\ngrid\n..\n..\n", "bad.txt:3: the start's y 33 is out of range 0..32", ""},
        {"stage", stage + "goal 8 8\ngoal 9 9\ngrid\n..\n..\n", "bad.txt:4: the goal is given twice", ""},
        {"stage", stage + "goal 8 8 4\ngrid\n..\n..\n", "bad.txt:3: expected \"goal X Y\" or \"goal X Y WIDTH HEIGHT\"",
         ""},
        {"stage", stage + "\ngoal -20 0 19 4\ngrid\n..\n..\n", "bad.txt:4: the goal lies outside the stage", ""},
        // The name: once, as a Tiled map's may be.
        {"stage", stage + "name  \ngrid\n..\n..\n", "bad.txt:3: the name is empty", ""},
        {"stage", stage + "name " + longest + "x\ngrid\n..\n..\n", "bad.txt:3: the name is 65 characters long", ""},
        {"stage", stage + "name tab\tbed\ngrid\n..\n..\n", "bad.txt:3: the name holds a control character (U+0009)",
         ""},
        {"stage", "name A\n" + stage + "name B\ngrid\n..\n..\n", "bad.txt:4: the name is given twice", ""},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::filesystem::path src = Write("bad.txt", c.text);
        const std::filesystem::path out = dir_ / "out.bin";
        std::filesystem::remove(out);
        const ToolResult r = RunBuilder(c.kind + " \"" + src.string() + "\" \"" + out.string() + "\"" +
                                        (c.size.empty() ? "" : " --size " + c.size));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(out)); // nothing half-written
    }
}

TEST_F(AssetBuilder, SheetSourceBuildsItsPixels) {
    const std::filesystem::path src = Write("s.txt", "# two frames of 2x2 on a 4x4 sheet\nsheet 4 4\ncells 2 2\n"
                                                     "transparent .\ncolour # 0a0b0c\ncolour w fefefe\n"
                                                     "frame 1\n#w\n.#\nframe 2\nw.\n..\n");
    ASSERT_EQ(RunBuilder("sheet \"" + src.string() + "\" \"" + (dir_ / "s.bmp").string() + "\"").status, 0);
    const Bitmap b = LoadBmp(dir_ / "s.bmp");
    ASSERT_EQ(b.width(), 4);
    ASSERT_EQ(b.height(), 4);
    EXPECT_EQ(b.pixel(0, 0), kWhite); // outside every frame: the transparent colour
    EXPECT_EQ(b.pixel(2, 0), (Rgb{10, 11, 12}));
    EXPECT_EQ(b.pixel(3, 0), (Rgb{254, 254, 254}));
    EXPECT_EQ(b.pixel(2, 1), kWhite);
    EXPECT_EQ(b.pixel(0, 2), (Rgb{254, 254, 254}));
}

TEST_F(AssetBuilder, StageRoundTripsThroughText) {
    // The built stage, back to text with the source's legend, and built again: the same bytes.
    const std::filesystem::path text = dir_ / "stage.txt";
    const std::filesystem::path legend = std::filesystem::path(KELVANE_SOURCE_DIR) / "assets" / "zorvel002.stage.txt";
    ASSERT_EQ(RunBuilder("stage-text \"" + (kDataDir / kMapFile).string() + "\" \"" + text.string() + "\" --legend \"" +
                         legend.string() + "\"")
                  .status,
              0);
    ASSERT_EQ(RunBuilder("stage \"" + text.string() + "\" \"" + (dir_ / "again.dat").string() + "\"").status, 0);
    EXPECT_EQ(ReadWholeFile(dir_ / "again.dat"), ReadWholeFile(kDataDir / kMapFile));

    // A stage made elsewhere, with values no legend names, also comes back unchanged.
    TileMap map(3, 2);
    map.at(0, 0) = -1;
    map.at(1, 0) = 7;
    map.at(2, 0) = 1000;
    map.at(0, 1) = -5;
    map.at(1, 1) = 7;
    map.at(2, 1) = 0;
    const std::vector<std::uint8_t> bytes = EncodeMap(50, 40, map);
    WriteWholeFile(dir_ / "other.dat", bytes);
    ASSERT_EQ(RunBuilder("stage-text \"" + (dir_ / "other.dat").string() + "\" \"" + text.string() + "\"").status, 0);
    ASSERT_EQ(RunBuilder("stage \"" + text.string() + "\" \"" + (dir_ / "other2.dat").string() + "\"").status, 0);
    EXPECT_EQ(ReadWholeFile(dir_ / "other2.dat"), bytes);
}

// A stage's name goes wherever there is room for it, word for word (the spaces around it aside):
// text to either kind of map and back. A stage file has none, and writing one says what is lost.
TEST_F(AssetBuilder, ConvertKeepsTheNameWhereThereIsRoom) {
    const std::string name = "The  Long Way, \xC3\xA9tape 2 of " + std::string(38, 'n'); // 64 characters
    std::string grid;
    for (int r = 0; r < 14; ++r) grid += std::string(16, r == 13 ? '#' : '.') + "\n";
    const std::filesystem::path text =
        Write("way.txt", "stage 256 224\ntile . -1\ntile # 1\nname   " + name + "  \nstart 40 208\ngrid\n" + grid);
    const auto convert = [&](const std::filesystem::path& in, const std::string& out) {
        return RunBuilder("convert \"" + in.string() + "\" \"" + (dir_ / out).string() + "\"");
    };
    const ToolResult made = convert(text, "way.tmj");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(LoadPlayerStage(dir_ / "way.tmj").name, name);
    if (CanReadTmx()) {
        ASSERT_EQ(convert(dir_ / "way.tmj", "way.tmx").status, 0);
        EXPECT_EQ(LoadPlayerStage(dir_ / "way.tmx").name, name);
        ASSERT_EQ(convert(dir_ / "way.tmx", "back.txt").status, 0);
    } else {
        ASSERT_EQ(convert(dir_ / "way.tmj", "back.txt").status, 0);
    }
    const std::vector<std::uint8_t> back = ReadWholeFile(dir_ / "back.txt");
    EXPECT_NE(std::string(back.begin(), back.end()).find("\nname " + name + "\nstage 256 224\n"), std::string::npos);

    // Into a stage file: the name alone, or the name and the marks, are named as left out.
    Write("named.txt", "stage 256 224\ntile . -1\ntile # 1\nname Plain\ngrid\n" + grid);
    struct Case {
        std::string command, in, out, warning;
    };
    for (const Case& c :
         {Case{"convert", "named.txt", "named.dat",
               "named.dat: the stage's name is left out: only a text "
               "source or a Tiled map holds it\n"},
          Case{"convert", "way.tmj", "way.dat", "way.dat: the stage's name, start and goal are left out"},
          Case{"stage", "named.txt", "built.dat", "built.dat: the stage's name is left out"}}) {
        SCOPED_TRACE(c.command + " " + c.in);
        const ToolResult r =
            RunBuilder(c.command + " \"" + (dir_ / c.in).string() + "\" \"" + (dir_ / c.out).string() + "\"");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.output.find(c.warning), std::string::npos) << r.output;
        EXPECT_EQ(LoadPlayerStage(dir_ / c.out).name, std::filesystem::path(c.out).stem().string());
    }
}

// The things go from a text source to a Tiled map (either format) and back line for line; a stage
// file has no room for them, and the converter says so. A thing that breaks a rule is named with
// its line.
TEST_F(AssetBuilder, ConvertKeepsTheThingsBetweenTextAndTiledMaps) {
    std::string grid;
    for (int r = 0; r < 14; ++r) grid += std::string(16, r == 13 ? '#' : '.') + "\n";
    const std::string things = "spikes 64 200 32 8\ngem 120 160\ntarget 150 100\ncheckpoint 180 208\n"
                               "walker 200 208 right\nwalker 230 208 left\n";
    const std::filesystem::path text =
        Write("things.txt", "stage 256 224\ntile . -1\ntile # 1\nstart 20 208\n" + things + "grid\n" + grid);
    const auto convert = [&](const std::filesystem::path& in, const std::string& out) {
        return RunBuilder("convert \"" + in.string() + "\" \"" + (dir_ / out).string() + "\"");
    };
    ASSERT_EQ(convert(text, "things.tmj").status, 0);
    EXPECT_EQ(LoadPlayerStage(dir_ / "things.tmj").marks.things.size(), 6u);
    std::filesystem::path last = dir_ / "things.tmj";
    if (CanReadTmx()) {
        ASSERT_EQ(convert(last, "things.tmx").status, 0);
        last = dir_ / "things.tmx";
    }
    ASSERT_EQ(convert(last, "back.txt").status, 0);
    const std::vector<std::uint8_t> back = ReadWholeFile(dir_ / "back.txt");
    EXPECT_NE(std::string(back.begin(), back.end()).find("start 20 208\n" + things + "grid\n"), std::string::npos);
    const ToolResult dat = convert(text, "things.dat");
    EXPECT_EQ(dat.status, 0);
    EXPECT_NE(dat.output.find("things.dat: the stage's start, goal and things are left out"), std::string::npos)
        << dat.output;

    for (const auto& [line, problem] :
         {std::pair{"gem 4 100", ":5: the gem at (4, 100): its box, 16 x 16 pixels from (-4, 84), does not lie"},
          std::pair{"walker 100 100 up", ":5: a walker's direction is left or right"},
          std::pair{"spikes 0 0 0 8", ":5: the spikes' width"}}) {
        const std::filesystem::path bad = Write("bad.txt", "stage 256 224\ntile . -1\ntile # 1\nstart 20 208\n" +
                                                               std::string(line) + "\ngrid\n" + grid);
        const ToolResult r = convert(bad, "bad.tmj");
        EXPECT_NE(r.status, 0) << line;
        EXPECT_NE(r.output.find(problem), std::string::npos) << r.output;
    }
}

TEST_F(AssetBuilder, StageTextRefusesWhatIsNotAStageFile) {
    // A picture and a text source given by mistake, a stage cut short or with bytes after its
    // last cell, a file shorter than the header: each is named as no stage file, with no sizes
    // made up from its first bytes and no text written.
    const std::vector<std::uint8_t> stage = ReadWholeFile(kDataDir / kMapFile);
    std::vector<std::uint8_t> cut(stage.begin(), stage.end() - 1);
    std::vector<std::uint8_t> longer = stage;
    longer.push_back(0);
    WriteWholeFile(dir_ / "cut.dat", cut);
    WriteWholeFile(dir_ / "longer.dat", longer);
    Write("tiny.dat", "abc");
    const std::filesystem::path cases[] = {
        kDataDir / kHeroSheetFile, std::filesystem::path(KELVANE_SOURCE_DIR) / "assets" / "zorvel002.stage.txt",
        dir_ / "cut.dat",          dir_ / "longer.dat",
        dir_ / "tiny.dat",
    };
    const std::filesystem::path out = dir_ / "stage.txt";
    for (const std::filesystem::path& in : cases) {
        SCOPED_TRACE(in.string());
        const ToolResult r = RunBuilder("stage-text \"" + in.string() + "\" \"" + out.string() + "\"");
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(in.string() + ": not a stage file"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("larger than"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace kelvane
