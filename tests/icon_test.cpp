// The Linux window's icon: the hero's head from his sheet, each pixel a whole block, white clear.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "host/icon.hpp"

namespace kelvane::testing {
namespace {

TEST(HeroIcon, TheBlockOfTheSheetEnlargedWithWhiteClear) {
    Bitmap sheet(64, 64);
    sheet.fill(kWhite);
    // Painted pixels of the block at (38, 42), by their place in it, and two just outside it.
    const std::map<std::pair<int, int>, Rgb> painted = {
        {{0, 0}, Rgb{200, 0, 0}}, {{15, 15}, Rgb{0, 0, 200}}, {{7, 3}, Rgb{254, 255, 255}}, {{9, 12}, kBlack}};
    for (const auto& [at, colour] : painted) sheet.set_pixel(38 + at.first, 42 + at.second, colour);
    sheet.set_pixel(37, 42, Rgb{0, 200, 0});
    sheet.set_pixel(38, 58, Rgb{0, 200, 0});

    for (int scale : {1, 4}) {
        const Icon icon = HeroIcon(sheet, scale);
        ASSERT_EQ(icon.width, 16 * scale);
        ASSERT_EQ(icon.height, 16 * scale);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(16 * scale * 16 * scale * 4));
        for (int y = 0; y < icon.height; ++y) {
            for (int x = 0; x < icon.width; ++x) {
                const auto it = painted.find({x / scale, y / scale});
                const Rgb want = it == painted.end() ? kWhite : it->second;
                const std::uint8_t alpha = it == painted.end() ? 0 : 255;
                const std::uint8_t* p = &icon.rgba[static_cast<std::size_t>((y * icon.width + x) * 4)];
                ASSERT_EQ((Rgb{p[0], p[1], p[2]}), want) << "scale " << scale << " at " << x << "," << y;
                ASSERT_EQ(p[3], alpha) << "scale " << scale << " at " << x << "," << y;
            }
        }
    }
}

TEST(HeroIcon, ASheetWithoutTheBlockGivesNone) {
    EXPECT_TRUE(HeroIcon(Bitmap(53, 64), 4).empty());
    EXPECT_TRUE(HeroIcon(Bitmap(64, 57), 4).empty());
    EXPECT_FALSE(HeroIcon(Bitmap(54, 58), 4).empty());
}

} // namespace
} // namespace kelvane::testing
