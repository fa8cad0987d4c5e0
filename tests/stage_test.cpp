// The stage pre-render, the camera and the background copy.
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "game/stage.hpp"

using namespace kelvane;

namespace {

// Every pixel tells where it came from: red = x mod 256, green = y, blue = 0x80 | x div 256.
// No pixel is black, so a black pixel in the stage image was not copied from the sheet.
Rgb Coded(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>(y & 0xFF),
               static_cast<std::uint8_t>(0x80 | (x >> 8))};
}

Bitmap CodedBitmap(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.set_pixel(x, y, Coded(x, y));
    return b;
}

// What cell (0, 0) of a one-cell stage must show for tile t: the sheet's pixels of block
// ((t mod 16) * 16, (t div 16) * 16) where they exist, black elsewhere.
void ExpectCellShowsBlock(const Bitmap& stage, const Bitmap& sheet, long long sx, long long sy) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const long long px = sx + x, py = sy + y;
            const bool in = px >= 0 && py >= 0 && px < sheet.width() && py < sheet.height();
            const Rgb want = in ? sheet.pixel(static_cast<int>(px), static_cast<int>(py)) : kBlack;
            ASSERT_EQ(stage.pixel(x, y), want) << "pixel " << x << "," << y;
        }
    }
}

} // namespace

TEST(RenderStage, EmptyCellsStayBlackAndEveryOtherNumberDrawsItsTile) {
    const Bitmap sheet = CodedBitmap(256, 64);
    TileMap map(3, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) map.at(c, r) = kEmptyCell;
    map.at(1, 0) = 0;
    map.at(2, 1) = 17;
    Bitmap stage(48, 32);
    stage.fill(Rgb{9, 9, 9}); // whatever was there before is painted over with black
    RenderStage(stage, map, sheet);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            Rgb want = kBlack;
            if (x >= 16 && x < 32 && y < 16) want = Coded(x - 16, y);       // tile 0
            if (x >= 32 && y >= 16) want = Coded(x - 32 + 16, y - 16 + 16); // tile 17
            ASSERT_EQ(stage.pixel(x, y), want) << x << "," << y;
        }
    }
}

// Tile n is the block at ((n mod 16) * 16, (n div 16) * 16), both truncating toward zero; only the
// part of a block inside the sheet is drawn and the rest of the cell stays black.
TEST(RenderStage, TileNumbersSelectTheirBlockAndBlocksOutsideTheSheetAreClipped) {
    struct Case {
        int sheetW, sheetH;
        std::int32_t tile;
        long long sx, sy;
    } cases[] = {
        {256, 64, 0, 0, 0},
        {256, 64, 17, 16, 16},
        {256, 64, 15, 240, 0},
        {256, 64, 16, 0, 16},
        {256, 64, 63, 240, 48},
        {256, 64, 64, 0, 64},  // past the last row
        {256, 56, 49, 16, 48}, // the sheet ends half-way down the block
        {200, 64, 12, 192, 0},
        {200, 64, 13, 208, 0},
        {200, 64, 29, 208, 16}, // narrow sheet
        {256, 64, -2, -32, 0},
        {256, 64, -16, 0, -16},
        {256, 64, -17, -16, -16}, // below -1
        {256, 64, INT_MIN, 0, static_cast<long long>(INT_MIN / 16) * 16},
        {256, 64, INT_MAX, 240, static_cast<long long>(INT_MAX / 16) * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tile " << c.tile << " on a " << c.sheetW << "x" << c.sheetH << " sheet");
        const Bitmap sheet = CodedBitmap(c.sheetW, c.sheetH);
        TileMap map(1, 1);
        map.at(0, 0) = c.tile;
        Bitmap stage(16, 16);
        stage.fill(kWhite);
        RenderStage(stage, map, sheet);
        ExpectCellShowsBlock(stage, sheet, c.sx, c.sy);
    }
}

TEST(RenderStage, PixelsPastTheLastWholeCellStayBlack) {
    const Bitmap sheet = CodedBitmap(256, 16);
    TileMap map(2, 1); // a 40 x 20 image has 2 columns and 1 row of cells
    map.at(0, 0) = 1;
    map.at(1, 0) = 2;
    Bitmap stage(40, 20);
    stage.fill(kWhite);
    RenderStage(stage, map, sheet);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(stage.pixel(x, y), (x < 32 && y < 16) ? Coded(x + 16, y) : kBlack) << x << "," << y;
}

TEST(PlaceCamera, FollowsTheHeroAcrossAndNeverScrollsVertically) {
    struct Case {
        std::int32_t heroX;
        std::int32_t camX;
    } xs[] = {
        {INT_MIN, 0}, {-1000, 0}, {0, 0},     {111, 0},    {112, 0},       {113, 1},
        {240, 128},   {367, 255}, {368, 256}, {1000, 256}, {INT_MAX, 256},
    };
    const std::int32_t ys[] = {INT_MIN, -500, -1, 0, 96, 97, 200, 5000, INT_MAX};
    for (const Case& c : xs) {
        for (std::int32_t y : ys) {
            const Camera cam = PlaceCamera(c.heroX, y, 512, 224);
            EXPECT_EQ(cam.CamX, c.camX) << "hero " << c.heroX << "," << y;
            EXPECT_EQ(cam.CamY, 0) << "hero " << c.heroX << "," << y;
        }
    }
}

// When the stage is smaller than the view the two bounds cross; the lower one is tested first
// and the upper one only applies to a value that is not negative.
TEST(PlaceCamera, TestsTheLowerBoundFirst) {
    EXPECT_EQ(PlaceCamera(50, 0, 100, 100), (Camera{0, 0}));
    EXPECT_EQ(PlaceCamera(200, 300, 100, 100), (Camera{-156, -124}));
    EXPECT_EQ(PlaceCamera(INT_MIN, INT_MIN, INT_MIN, INT_MIN), (Camera{0, 0}));
}

TEST(DrawBackground, CopiesTheViewOverTheWholeBackBuffer) {
    const Bitmap stage = CodedBitmap(512, 224);
    for (std::int32_t camX : {0, 128, 256}) {
        SCOPED_TRACE(camX);
        Bitmap back(kViewWidth, kViewHeight);
        back.fill(Rgb{1, 2, 3});
        DrawBackground(back, stage, Camera{camX, 0});
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x) ASSERT_EQ(back.pixel(x, y), Coded(x + camX, y)) << x << "," << y;
    }
}

// The stage image may be smaller than the view (a small map file) and the camera may then sit
// at a negative position: whatever the view shows beyond the image is black.
TEST(DrawBackground, LeavesBlackWhereTheViewReachesPastTheStageImage) {
    struct Case {
        int stageW, stageH;
        Camera cam;
    } cases[] = {
        {200, 100, {0, 0}},       {512, 200, {256, 0}},           {300, 224, {256, 0}},
        {100, 100, {-156, -124}}, {512, 224, {600, 0}},           {512, 224, {0, 300}},
        {0, 0, {0, 0}},           {512, 224, {INT_MAX, INT_MAX}}, {512, 224, {INT_MIN, INT_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stageW << "x" << c.stageH << " at " << c.cam.CamX << "," << c.cam.CamY);
        const Bitmap stage = CodedBitmap(c.stageW, c.stageH);
        Bitmap back(kViewWidth, kViewHeight);
        back.fill(Rgb{1, 2, 3});
        DrawBackground(back, stage, c.cam);
        for (int y = 0; y < kViewHeight; ++y) {
            for (int x = 0; x < kViewWidth; ++x) {
                const long long sx = static_cast<long long>(x) + c.cam.CamX,
                                sy = static_cast<long long>(y) + c.cam.CamY;
                const bool in = sx >= 0 && sy >= 0 && sx < c.stageW && sy < c.stageH;
                ASSERT_EQ(back.pixel(x, y), in ? Coded(static_cast<int>(sx), static_cast<int>(sy)) : kBlack)
                    << x << "," << y;
            }
        }
    }
}

// One block of the view gives the pixels of the whole view's copy there, and nothing outside it
// changes. Where bands hold every camera's view, they are drawn straight from the tiles: they must
// give the pixels of the whole stage image (RenderStage's) for every camera of their range, on
// stages of many sizes (one band, a last band narrower than the others, sizes that are not whole
// cells, taller than the view); stages smaller than the camera's range keep the whole image, and
// any camera gives its view of it.
TEST(Background, BlocksAndBandsGiveTheWholeCopysPixels) {
    struct Case {
        int stageW, stageH, maxCamX, maxCamY;
        bool banded;
    } cases[] = {
        {512, 224, 256, 0, true},  {256, 224, 0, 0, true},    {384, 224, 128, 0, true},   {385, 230, 129, 6, true},
        {520, 230, 256, 0, true},  {640, 300, 384, 76, true}, {1000, 240, 744, 16, true}, {1000, 240, 700, 0, true},
        {300, 224, 256, 0, false}, {200, 100, 256, 0, false}, {512, 224, -1, 0, false},   {512, 223, 256, 0, false},
    };
    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    // Tiles from a sheet of three rows, numbers beyond it and below -1 among them: their blocks
    // lie partly or wholly outside the sheet.
    const Bitmap sheet = CodedBitmap(256, 48);
    for (const Case& c : cases) {
        // One cell more each way than the image has whole cells: those are never drawn.
        TileMap map(c.stageW / 16 + 2, c.stageH / 16 + 2);
        for (int row = 0; row < map.rows(); ++row)
            for (int column = 0; column < map.columns(); ++column) map.at(column, row) = pick(-20, 60);
        Bitmap stage(c.stageW, c.stageH);
        RenderStage(stage, map, sheet);
        Background background(map, sheet, c.stageW, c.stageH, Camera{c.maxCamX, c.maxCamY});
        std::vector<Camera> cams;
        if (!c.banded) cams = {{INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MAX}};
        // Every band's first and last cameras and those around them, the ends of both ranges,
        // and a spread of others.
        std::vector<int> xs = {-2, -1, 0, 1, c.stageW - kViewWidth, c.maxCamX};
        for (int k = 1; k * StageBands::kBandStep <= c.stageW; ++k) xs.push_back(k * StageBands::kBandStep);
        for (int x = 3; x < c.stageW; x += 37) xs.push_back(x);
        for (const int x : std::vector<int>(xs))
            for (int d : {-1, 1}) xs.push_back(x + d);
        std::vector<int> ys = {-1, 0, 1, c.maxCamY / 2, c.maxCamY, c.maxCamY + 1};
        // The bands answer for the cameras of their range only (the game places none outside).
        auto outside = [&](int v, int hi) { return c.banded && (v < 0 || v > hi); };
        std::erase_if(xs, [&](int x) { return outside(x, c.maxCamX); });
        std::erase_if(ys, [&](int y) { return outside(y, c.maxCamY); });
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        for (const int x : xs)
            for (const int y : ys) cams.push_back(Camera{x, y});
        const Rgb untouched{1, 2, 3};
        Bitmap whole(kViewWidth, kViewHeight), fromImage(kViewWidth, kViewHeight), fromBands(kViewWidth, kViewHeight),
            want(kViewWidth, kViewHeight);
        for (const Camera& cam : cams) {
            SCOPED_TRACE(::testing::Message() << c.stageW << "x" << c.stageH << " cut for " << c.maxCamX << ","
                                              << c.maxCamY << ", camera " << cam.CamX << "," << cam.CamY);
            DrawBackground(whole, stage, cam);
            const Rect view{0, 0, kViewWidth, kViewHeight};
            const Rect blocks[] = {view, {pick(-40, 250), pick(-40, 220), pick(0, 60), pick(0, 60)}, {-5, 200, 40, 40}};
            for (const Rect& block : blocks) {
                fromImage.fill(untouched);
                fromBands.fill(untouched);
                DrawBackground(fromImage, stage, cam, block);
                background.Copy(fromBands, cam, block);
                ASSERT_TRUE(fromBands == fromImage)
                    << "block " << block.x << "," << block.y << " " << block.w << "x" << block.h;
                for (int y = 0; y < kViewHeight; ++y) {
                    for (int x = 0; x < kViewWidth; ++x) {
                        const bool in = x >= block.x && x < block.x + block.w && y >= block.y && y < block.y + block.h;
                        want.set_pixel(x, y, in ? whole.pixel(x, y) : untouched);
                    }
                }
                ASSERT_TRUE(fromImage == want)
                    << "block " << block.x << "," << block.y << " " << block.w << "x" << block.h;
            }
        }
    }
}
