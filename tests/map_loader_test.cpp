// The map file and the data files' loader: cell order, partial and oversized files, sizes, the
// files we refuse, and the order the files are read in.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scratch_dir.hpp"
#include "gfx/bmp.hpp"
#include "game/data_files.hpp"
#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "game/game.hpp"
#include "game/tile_map.hpp"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

// Appends the low 32 bits of value with the lowest byte first, whatever the host's own byte order.
// The parameter is 64 bits wide so that a header size is passed without narrowing.
void Put32(std::vector<std::uint8_t>& out, std::int64_t value) {
    // Conversion to unsigned wraps modulo 2^32, so a negative size or cell keeps its two's
    // complement bytes: -16 is written as F0 FF FF FF.
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A map file written by hand: the header, then the given cells in file order.
std::vector<std::uint8_t> File(std::int64_t w, std::int64_t h, const std::vector<std::int32_t>& cells = {}) {
    // The number of cells is not checked against w and h. The tests rely on this to build files
    // that stop early, carry extra data or hold a header alone.
    std::vector<std::uint8_t> out;
    Put32(out, w);
    Put32(out, h);
    for (std::int32_t c : cells) Put32(out, c);
    return out;
}

// Gives n consecutive values from first, so that a cell's value tells which place in the file it
// was read from.
std::vector<std::int32_t> Count(int n, std::int32_t first) {
    std::vector<std::int32_t> v;
    for (int k = 0; k < n; ++k) v.push_back(first + k);
    return v;
}

// A directory of its own for each test, removed afterwards.
class MapFiles : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: dir_ is built from scratch_ and
    // assetDir_ from dir_, so these three must keep their order.
    kelvane::testing::ScratchDir scratch_;
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        WriteWholeFile(assetDir_ / name, bytes);
    }
    // The three sprite and tile sheets, plain.
    void WriteSheets() {
        for (const char* name : {kHeroSheetFile, kShotSheetFile, kTileSheetFile})
            Write(name, EncodeBmp(Bitmap(32, 32)));
    }
    fs::path dir_ = scratch_.path();
    fs::path assetDir_ = dir_ / "";
};

} // namespace

TEST(ParseMap, A512By224StageHas32ColumnsBy14RowsFilledRowByRow) {
    // A tile is 16 pixels, so 512 / 16 = 32 columns and 224 / 16 = 14 rows, which is 448 cells.
    // Counting from 0 makes each cell's value its own index.
    const MapData d = ParseMap(File(512, 224, Count(448, 0)), "m.dat");
    EXPECT_EQ(d.width, 512);
    EXPECT_EQ(d.height, 224);
    ASSERT_EQ(d.map.columns(), 32);
    ASSERT_EQ(d.map.rows(), 14);
    // Offsets count the 8-byte header and 4 bytes a cell: 8 + 4 * 4 = 24 here, and 8 + 32 * 4 =
    // 136 for the first cell of the second row.
    EXPECT_EQ(d.map.at(4, 0), 4) << "the 5th cell, at offset 24";
    EXPECT_EQ(d.map.at(0, 1), 32) << "the 33rd cell, at offset 136";
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 32; ++c) ASSERT_EQ(d.map.at(c, r), r * 32 + c) << c << "," << r;
    // The encoded size is 8 + 4 * 448 = 1800 bytes.
    EXPECT_EQ(EncodeMap(512, 224, d.map).size(), 1800u);
}

// Each side is divided by 16 on its own and rounded down, while width and height keep the pixels
// given: 31 x 47 has 1 column and 2 rows. A side under 16 pixels leaves the other's count alone,
// so 512 x 15 still has 32 columns with 0 rows.
TEST(ParseMap, PixelsBeyondTheLastWholeTileHaveNoCells) {
    struct Case {
        std::int32_t w, h;
        int columns, rows;
    } cases[] = {
        {520, 230, 32, 14}, {0, 0, 0, 0},   {15, 224, 0, 14}, {512, 15, 32, 0},
        {15, 15, 0, 0},     {16, 16, 1, 1}, {0, 224, 0, 14},  {31, 47, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const int cells = c.columns * c.rows;
        // Cells numbered from 1, then two cells' worth of trailing data that must be ignored.
        std::vector<std::uint8_t> bytes = File(c.w, c.h, Count(cells + 2, 1));
        const MapData d = ParseMap(bytes, "m.dat");
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        // Asserted rather than expected, because the loops below index the map by these counts.
        ASSERT_EQ(d.map.columns(), c.columns);
        ASSERT_EQ(d.map.rows(), c.rows);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col) EXPECT_EQ(d.map.at(col, r), r * c.columns + col + 1);
    }
}

TEST(ParseMap, AShortFileFillsTheCellsItHoldsInFileOrderAndLeavesTheRestZero) {
    // 100 cells are 3 * 32 + 4, so the cell at column 3 of row 3 is the last one filled, with
    // 1099, and column 4 is the first left at 0. Starting at 1000 keeps any value read distinct
    // from an unfilled cell.
    const MapData d = ParseMap(File(512, 224, Count(100, 1000)), "m.dat");
    ASSERT_EQ(d.map.columns(), 32);
    ASSERT_EQ(d.map.rows(), 14);
    for (int r = 0; r < 14; ++r) {
        for (int c = 0; c < 32; ++c) {
            const int k = r * 32 + c; // rows 0..2 complete, then 4 cells of row 3
            EXPECT_EQ(d.map.at(c, r), k < 100 ? 1000 + k : 0) << c << "," << r;
        }
    }
}

TEST(ParseMap, ACellCutShortTakesItsBytesAsLowOrderBytes) {
    struct Case {
        std::vector<std::uint8_t> tail;
        std::int32_t want;
    } cases[] = {
        {{}, 0},
        {{0x34}, 0x34},
        {{0x34, 0x12}, 0x1234},
        {{0xFF, 0xFF, 0xFF}, 0x00FFFFFF}, // not sign-extended: the missing high byte is 0
        {{0x80, 0x00, 0x00}, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tail.size() << " bytes of the last cell");
        std::vector<std::uint8_t> bytes = File(48, 16, {-7}); // 3 cells; the second is cut short
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        const MapData d = ParseMap(bytes, "m.dat");
        EXPECT_EQ(d.map.at(0, 0), -7);
        // The bytes present keep their usual places: 34 12 gives 0x34 + (0x12 << 8) = 0x1234.
        EXPECT_EQ(d.map.at(1, 0), c.want);
        // The third cell has no bytes at all and must not pick up anything from the partial one
        // before it.
        EXPECT_EQ(d.map.at(2, 0), 0);
    }
}

TEST(ParseMap, CellValuesAreKeptUnchanged) {
    // -1 and the two ends of the int range would show a cell being clamped, masked or read as
    // unsigned.
    const std::vector<std::int32_t> values = {-1, -2, 1000, 0, INT_MIN, INT_MAX, 255, 256};
    const MapData d = ParseMap(File(16 * 8, 16, values), "m.dat");
    for (int c = 0; c < 8; ++c) EXPECT_EQ(d.map.at(c, 0), values[static_cast<std::size_t>(c)]);
}

TEST(ParseMap, EncodeThenParseGivesBackTheSameStage) {
    // A fixed seed gives the same cells on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    TileMap map(7, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 7; ++c) map.at(c, r) = static_cast<std::int32_t>(rng());
    // The sizes, 121 x 63, leave 9 and 15 pixels beyond the 7 x 3 tiles. They come back only if
    // the header stores the pixels passed in and not the map's size times 16.
    const std::vector<std::uint8_t> bytes = EncodeMap(7 * 16 + 9, 3 * 16 + 15, map);
    EXPECT_EQ(bytes.size(), 8u + 4u * 21u);
    const MapData d = ParseMap(bytes, "m.dat");
    EXPECT_EQ(d.width, 7 * 16 + 9);
    EXPECT_EQ(d.height, 3 * 16 + 15);
    EXPECT_EQ(d.map, map);
}

// Another kind of file read as a stage file: "not a stage file", with the sizes its header gave,
// at each edge of the limits (the largest sides and pixel count themselves are taken below).
TEST(ParseMap, RejectsFilesThatAreNotMapsNamingTheFileAndTheSizesRead) {
    const std::string limits =
        " pixels; a stage file's gives each side from 0 to 65536 pixels, at most 16777216 pixels in all";
    // The pixel limit holds even where each side is allowed: 65536 x 257 is one row of pixels over
    // 16777216. Any first 8 bytes are read as two sizes, so the PNG's 89 50 4E 47 becomes
    // 0x474E5089 = 1196314761.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, "not a stage file: 0 bytes, shorter than the 8-byte header"},
        {"shorter than the width", {0x00, 0x02}, "not a stage file: 2 bytes, shorter"},
        {"only the width", {0x00, 0x02, 0x00, 0x00}, "not a stage file: 4 bytes, shorter"},
        {"seven bytes", {0x00, 0x02, 0x00, 0x00, 0xE0, 0x00, 0x00}, "not a stage file: 7 bytes, shorter"},
        {"negative width", File(-16, 224), "not a stage file: its header gives a stage of -16 x 224" + limits},
        {"negative height", File(512, -1), "not a stage file: its header gives a stage of 512 x -1" + limits},
        {"smallest width", File(INT_MIN, 16), "a stage of -2147483648 x 16 pixels"},
        {"both negative", File(-1, -1), "a stage of -1 x -1 pixels"},
        {"width too large", File(kMaxStageSide + 1, 16), "a stage of 65537 x 16" + limits},
        {"height too large", File(16, kMaxStageSide + 1), "a stage of 16 x 65537" + limits},
        {"largest int", File(INT_MAX, INT_MAX), "a stage of 2147483647 x 2147483647 pixels"},
        {"too many pixels", File(kMaxStageSide, kMaxStagePixels / kMaxStageSide + 1),
         "a stage of 65536 x 257" + limits},
        {"too many pixels, square", File(8192, 4096), "a stage of 8192 x 4096" + limits},
        {"a PNG picture",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0},
         "a stage of 1196314761 x 169478669 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)ParseMap(c.bytes, "stages/broken.dat");
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& e) {
            const std::string what = e.what();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the file's name.
            EXPECT_EQ(what.rfind("stages/broken.dat: not a stage file: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

TEST(ParseMap, AcceptsTheLargestStageWithinTheLimits) {
    // 65536 x 256 is exactly 16777216 pixels, so both limits are met at once. A header with no
    // cells after it is enough, since a short file is accepted.
    const MapData d = ParseMap(File(kMaxStageSide, kMaxStagePixels / kMaxStageSide), "m.dat");
    EXPECT_EQ(d.map.columns(), kMaxStageSide / 16);
    EXPECT_EQ(d.map.rows(), kMaxStagePixels / kMaxStageSide / 16);
}

TEST_F(MapFiles, TheGameSizesTheStageImageToTheFullPixelsOfTheMap) {
    // With a sheet missing, the loader could fail on that file before it reaches the map.
    WriteSheets();
    std::vector<std::int32_t> cells = Count(32 * 14, 0);
    cells[5] = -1;
    Write(kMapFile, File(520, 230, cells));
    GameData data = LoadGameData(assetDir_);
    // This comparison has to come before data is moved into the game below.
    EXPECT_EQ(data.stage.map, ParseMap(File(520, 230, cells), "x").map);
    Game game(std::move(data));
    // The image covers 520 x 230 pixels, not the 512 x 224 that the 32 x 14 whole tiles fill.
    EXPECT_EQ(game.StageImageWidth(), 520);
    EXPECT_EQ(game.StageImageHeight(), 230);
    EXPECT_EQ(game.Map().at(5, 0), -1);
    game.Update(Keys{});
    game.Render();
    // The cell set to -1 is in column 5 of the top row, so its first pixel is at x = 80, and it
    // must be black after drawing.
    EXPECT_EQ(game.BackBuffer().pixel(5 * 16, 0), kBlack);
}

TEST_F(MapFiles, AMapThatCannotBeLoadedIsAnErrorNamingItsPath) {
    WriteSheets();
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {{"missing", {}},
                                                                                  {"short", {0x00, 0x02, 0x00}},
                                                                                  {"negative", File(512, -224)},
                                                                                  {"huge", File(65536, 65536)},
                                                                                  {"folder", {}}};
    const std::string path = DisplayName(assetDir_ / kMapFile);
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // Clears what the previous case left, be it a file, a folder or nothing; remove_all does
        // not fail on a path that does not exist.
        fs::remove_all(assetDir_ / kMapFile);
        // A folder under the map's name exists but cannot be read as a file. The empty bytes
        // listed for this case and for the missing one are not written.
        if (std::string(what) == "folder") fs::create_directory(assetDir_ / kMapFile);
        else if (std::string(what) != "missing") Write(kMapFile, bytes);
        try {
            LoadGameData(assetDir_);
            ADD_FAILURE() << "loaded";
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
        }
    }
}

TEST_F(MapFiles, FilesAreReadInStartUpOrderAndTheFirstFailureIsReported) {
    // With every file missing, the hero's sheet is the one named; then each in turn.
    for (const char* expected : kDataFiles) {
        // On each pass the files before this one exist, and it and those after it do not, so the
        // error names it only if the loader reads in the order of kDataFiles.
        try {
            LoadGameData(assetDir_);
            ADD_FAILURE() << "loaded";
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(DisplayName(assetDir_ / expected) + ": ", 0), 0u) << e.what();
        }
        // Supplying the file just reported lets the next pass get one file further. The map needs
        // the stage format; the others are sheets.
        if (std::string(expected) == kMapFile) Write(expected, File(512, 224, Count(448, -1)));
        else Write(expected, EncodeBmp(Bitmap(32, 32)));
    }
    EXPECT_NO_THROW(LoadGameData(assetDir_));
}
