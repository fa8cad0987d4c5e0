// Where the picture goes in a window or on a screen, and its whole-number enlargement.
#include <gtest/gtest.h>

#include <random>

#include "host/picture_layout.hpp"

namespace kelvane::testing {
namespace {

TEST(PictureLayout, AWindowShowsThePictureTopLeftAtItsScale) {
    EXPECT_EQ(WindowLayout(1), (PictureLayout{0, 0, 1}));
    EXPECT_EQ(WindowLayout(3), (PictureLayout{0, 0, 3}));
    EXPECT_EQ(WindowLayout(3).width(), 768);
    EXPECT_EQ(WindowLayout(3).height(), 672);
}

TEST(PictureLayout, FullscreenIsTheLargestWholeScaleThatFitsCentred) {
    struct Case {
        int w, h;
        PictureLayout at;
    };
    const Case cases[] = {
        {1024, 768, {128, 48, 3}},  // height limits: 768 / 224 = 3.4
        {1920, 1080, {448, 92, 4}}, // 1024 x 896
        {2560, 1440, {512, 48, 6}}, // 1536 x 1344
        {3840, 2160, {768, 72, 9}}, // 2304 x 2016
        {768, 1024, {0, 176, 3}},   // a screen on its side: width limits
        {256, 224, {0, 0, 1}},      // exactly the picture
        {511, 447, {127, 111, 1}},  // one pixel short of scale 2 both ways
        {200, 100, {-28, -62, 1}},  // smaller than the picture: its middle shows
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FullscreenLayout(c.w, c.h), c.at) << c.w << "x" << c.h;
        EXPECT_EQ(FitScale(c.w, c.h), c.at.scale) << c.w << "x" << c.h;
    }
}

// Fitted, the picture follows the client area: the largest whole scale, centred, whatever the
// chosen scale; fullscreen is the same over the screen; otherwise the chosen scale, top-left.
TEST(PictureLayout, PlacementFollowsTheModeAndTheClientArea) {
    struct Case {
        PictureMode mode;
        bool fullscreen;
        int w, h;
        Placement expected;
    };
    const Case cases[] = {
        {{1, false}, false, 256, 224, {{0, 0, 1}, false}},    // the default
        {{1, false}, false, 800, 600, {{0, 0, 1}, false}},    // a larger window: top-left, unscaled
        {{3, false}, false, 300, 300, {{0, 0, 3}, true}},     // a smaller one: the chosen scale still
        {{2, false}, false, 800, 600, {{0, 0, 2}, true}},     // a larger one at --scale 2: black around
        {{1, true}, false, 256, 224, {{0, 0, 1}, true}},      // fitted, exactly the picture
        {{1, true}, false, 800, 600, {{144, 76, 2}, true}},   // 512 x 448 in 800 x 600
        {{1, true}, false, 801, 601, {{144, 76, 2}, true}},   // an odd pixel left goes right and below
        {{1, true}, false, 768, 672, {{0, 0, 3}, true}},      // exactly 3 times
        {{1, true}, false, 767, 672, {{127, 112, 2}, true}},  // a pixel short of 3 times
        {{1, true}, false, 1920, 1017, {{448, 60, 4}, true}}, // maximised on 1920 x 1080
        {{1, true}, false, 2000, 300, {{872, 38, 1}, true}},  // wide and low: the height limits
        {{4, true}, false, 512, 448, {{0, 0, 2}, true}},      // --scale sets only the first size
        {{1, true}, false, 200, 100, {{-28, -62, 1}, true}},  // smaller than the picture: its middle
        {{2, false}, true, 1024, 768, {{128, 48, 3}, true}},  // fullscreen
        {{2, true}, true, 1024, 768, {{128, 48, 3}, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlacePicture(c.mode, c.fullscreen, c.w, c.h), c.expected)
            << "scale " << c.mode.scale << (c.mode.fit ? " fit" : "") << (c.fullscreen ? " fullscreen " : " ") << c.w
            << "x" << c.h;
    }
}

TEST(ScalePicture, EveryPixelBecomesAnExactBlock) {
    Bitmap picture(256, 224);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.set_pixel(x, y,
                              Rgb{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                                  static_cast<std::uint8_t>(byte(rng))});
    Bitmap out;
    for (int n : {1, 2, 3, 5, 3}) { // and again at a size it had before
        ScalePicture(picture, n, out);
        ASSERT_EQ(out.width(), 256 * n);
        ASSERT_EQ(out.height(), 224 * n);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), picture.pixel(x / n, y / n)) << "scale " << n << " at " << x << "," << y;
    }
}

} // namespace
} // namespace kelvane::testing
