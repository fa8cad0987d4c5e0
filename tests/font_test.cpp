// The pixel font against glyphs written out here by hand, and text drawn with it at fixed places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/font.hpp"

namespace kelvane {
namespace {

// A glyph as rows of '#' and '.', as assets/font.txt writes it.
std::vector<std::string> Rows(const Glyph& glyph) {
    std::vector<std::string> rows;
    for (int y = 0; y < kGlyphHeight; ++y) {
        std::string row;
        for (int x = 0; x < glyph.width; ++x) row += glyph.Ink(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(Font, GlyphsAreTheSourcesGrids) {
    struct Case {
        char c;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", ".....", "....."}},
        {'g', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
        {'i', {"#", ".", "#", "#", "#", "#", "#", ".", "."}},
        {' ', {"...", "...", "...", "...", "...", "...", "...", "...", "..."}},
        {'~', {".....", ".....", ".#..#", "#.#.#", "#..#.", ".....", ".....", ".....", "....."}},
        {'!', {"#", "#", "#", "#", "#", ".", "#", ".", "."}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(GlyphOf(c.c)), c.rows) << c.c;
    // Every printable character has a glyph of 1 to 5 columns; anything else is drawn as '?'.
    for (char c = ' '; c <= '~'; ++c) {
        EXPECT_GE(GlyphOf(c).width, 1) << c;
        EXPECT_LE(GlyphOf(c).width, kMaxGlyphWidth) << c;
    }
    for (char c : {'\t', '\x7f', '\x80', '\xff'}) EXPECT_EQ(&GlyphOf(c), &GlyphOf('?'));
}

TEST(Font, TextWidthIsTheGlyphsAndOneGapBetween) {
    struct Case {
        std::string text;
        int width;
    };
    const Case cases[] = {
        {"", 0},
        {"i", 1},
        {"A", 5},
        {"Ai", 7},             // 5 + 1 + 1
        {"A i", 11},           // 5 + 1 + 3 + 1 + 1
        {"\xc3\xa9", 5},       // one character of two bytes: one '?'
        {"a\xe2\x80\x94", 11}, // a, then an em dash of three bytes: '?'
    };
    for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.text;
}

// The pixels of a bitmap as rows of characters: '#' for `ink`, 'o' for `edge`, '.' for anything else.
std::vector<std::string> Picture(const Bitmap& bitmap, Rgb ink, Rgb edge) {
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.height(); ++y) {
        std::string row;
        for (int x = 0; x < bitmap.width(); ++x) {
            const Rgb p = bitmap.pixel(x, y);
            row += p == ink ? '#' : p == edge ? 'o' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Font, DrawTextPlacesGlyphsEdgesAndShadows) {
    const Rgb ink{250, 240, 10};
    const Rgb edge{1, 2, 3};
    // "!i" at (1, 1): '!' in column 1, the gap in 2, 'i' in 3; the outline one pixel round both.
    Bitmap outlined(6, 12);
    EXPECT_EQ(DrawText(outlined, 1, 1, "!i", {ink, TextEdge::Outline, edge}), (Rect{0, 0, 5, 11}));
    EXPECT_EQ(Picture(outlined, ink, edge),
              (std::vector<std::string>{"ooooo.", "o#o#o.", "o#ooo.", "o#o#o.", "o#o#o.", "o#o#o.", "ooo#o.", "o#o#o.",
                                        "ooooo.", "......", "......", "......"}));
    // A shadow one pixel right and down, under the ink.
    Bitmap shadowed(4, 11);
    EXPECT_EQ(DrawText(shadowed, 0, 0, "!", {ink, TextEdge::Shadow, edge}), (Rect{0, 0, 2, 10}));
    EXPECT_EQ(Picture(shadowed, ink, edge), (std::vector<std::string>{"#...", "#o..", "#o..", "#o..", "#o..", ".o..",
                                                                      "#...", ".o..", "....", "....", "...."}));
    // No edge: the ink alone, on what was there.
    Bitmap plain(2, 9);
    plain.fill(edge);
    EXPECT_EQ(DrawText(plain, 1, 0, "i", {ink}), (Rect{1, 0, 1, 9}));
    EXPECT_EQ(Picture(plain, ink, edge),
              (std::vector<std::string>{"o#", "oo", "o#", "o#", "o#", "o#", "o#", "oo", "oo"}));
}

TEST(Font, TextIsClippedAtEveryEdge) {
    const Rgb ink{200, 0, 0};
    // 'A' one pixel past each edge of a bitmap its size: the rest of it lands inside, in place.
    const Glyph& a = GlyphOf('A');
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        Bitmap bitmap(5, kGlyphHeight);
        DrawText(bitmap, x, y, "A", {ink});
        for (int py = 0; py < bitmap.height(); ++py)
            for (int px = 0; px < bitmap.width(); ++px) {
                const int gx = px - x, gy = py - y;
                const bool inked = gx >= 0 && gx < a.width && gy >= 0 && gy < kGlyphHeight && a.Ink(gx, gy);
                EXPECT_EQ(bitmap.pixel(px, py) == ink, inked) << x << "," << y << " at " << px << "," << py;
            }
    }
    // Beyond the bitmap, edges included, nothing is drawn.
    Bitmap bitmap(5, 9);
    DrawText(bitmap, -1000, 5, "AAAA", {ink, TextEdge::Outline, ink});
    DrawText(bitmap, 6, 0, "A", {ink, TextEdge::Outline, ink});
    DrawText(bitmap, 0, 10, "A", {ink, TextEdge::Shadow, ink});
    EXPECT_EQ(bitmap, Bitmap(5, 9));
}

} // namespace
} // namespace kelvane
