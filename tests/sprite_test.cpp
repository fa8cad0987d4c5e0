// The masked, optionally mirrored sprite blit and the making of masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "gfx/sprite.hpp"

using namespace kelvane;

namespace {

// Each byte takes the low eight bits of one generator call, so a bitmap uses up as many draws as
// it has bytes. Changing a size here shifts each value drawn later from the same generator. A
// bitmap without pixels draws nothing.
Bitmap Noise(int w, int h, std::mt19937& rng) {
    Bitmap b(w, h);
    for (std::size_t k = 0; k < b.size_bytes(); ++k) b.data()[k] = static_cast<std::uint8_t>(rng());
    return b;
}

// A sheet of random colours, about a third of them pure white, some of them one step off white.
Bitmap Sheet(int w, int h, std::mt19937& rng) {
    Bitmap b = Noise(w, h, rng);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // One draw from 0 to 5 decides the pixel: 0 and 1 make it pure white, 2 makes it the
            // nearly white colour that must still count as opaque, and 3 to 5 leave the noise.
            const auto k = rng() % 6;
            if (k < 2) b.set_pixel(x, y, kWhite);
            if (k == 2) b.set_pixel(x, y, Rgb{254, 255, 255});
        }
    }
    return b;
}

// Both ends are included: for -40 and 50 the remainder runs from 0 to 90, giving -40 to 50. hi
// must not be below lo; at hi = lo - 1 the divisor would be zero.
int Pick(std::mt19937& rng, int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
}

// Where block column i lands: destX + i, or destX + width - i when mirrored.
long long DestColumn(int destX, int width, long long i, bool mirrored) {
    // The mirrored block is shifted by one column as well as reversed: with destX 100 and width
    // 32, column 0 lands on 132 and column 31 on 101. Widening destX first keeps the sum from
    // overflowing int.
    return mirrored ? static_cast<long long>(destX) + width - i : static_cast<long long>(destX) + i;
}

bool Inside(const Bitmap& b, long long x, long long y) { return x >= 0 && y >= 0 && x < b.width() && y < b.height(); }

// The two passes, pixel by pixel: D := M AND NOT D, then D := I XOR D.
void ReferenceSprite(Bitmap& dst, int destX, int destY, int width, int height, const Bitmap& image, const Bitmap& mask,
                     int srcX, int srcY, bool mirrored) {
    for (long long j = 0; j < height; ++j) {
        for (long long i = 0; i < width; ++i) {
            const long long sx = srcX + i, sy = srcY + j;
            const long long dx = DestColumn(destX, width, i, mirrored), dy = destY + j;
            // Clipping is per pixel against both bitmaps. The mask is not tested, although it is
            // read at the image's coordinates, so callers must pass a mask at least as large as
            // the image.
            if (!Inside(image, sx, sy) || !Inside(dst, dx, dy)) continue;
            const Rgb m = mask.pixel(static_cast<int>(sx), static_cast<int>(sy));
            const Rgb im = image.pixel(static_cast<int>(sx), static_cast<int>(sy));
            const Rgb d = dst.pixel(static_cast<int>(dx), static_cast<int>(dy));
            // Both passes in one expression, for each channel. With mask and image at 255 the
            // destination returns: 0x5A inverts to 0xA5, and 255 XOR 0xA5 is 0x5A. With mask 0 the
            // result is the image's value. The AND with mm also drops the high bits that ~ sets
            // after promotion to int.
            auto pass = [](std::uint8_t mm, std::uint8_t ii, std::uint8_t dd) {
                return static_cast<std::uint8_t>(ii ^ (mm & ~dd));
            };
            dst.set_pixel(static_cast<int>(dx), static_cast<int>(dy),
                          Rgb{pass(m.r, im.r, d.r), pass(m.g, im.g, d.g), pass(m.b, im.b, d.b)});
        }
    }
}

// Owns both bitmaps and points obj at its own members. A test may therefore assign a new mask
// later and obj sees it, but a copy of this struct would still point into the object it was copied
// from.
struct SheetObj {
    Bitmap image, mask;
    Obj obj;
    SheetObj(Bitmap img, Bitmap msk) : image(std::move(img)), mask(std::move(msk)) {
        obj.Image = &image;
        obj.Mask = &mask;
    }
};

} // namespace

TEST(DrawSprite, PureWhiteIsTransparentAndEveryOtherColourIsCopiedExactly) {
    Bitmap image(4, 1);
    image.set_pixel(0, 0, kWhite);
    image.set_pixel(1, 0, Rgb{254, 255, 255});
    image.set_pixel(2, 0, kBlack);
    image.set_pixel(3, 0, Rgb{12, 200, 77});
    SheetObj s(image, MakeMask(image));
    for (Rgb background : {kBlack, kWhite, Rgb{0x5A, 0xA5, 0x0F}, Rgb{254, 255, 255}}) {
        for (const Facing mirror : {Facing::Right, Facing::Left}) {
            Bitmap dst(6, 1);
            dst.fill(background);
            DrawSprite(dst, 1, 0, 4, 1, s.obj, 0, 0, mirror);
            // Mirrored, sheet column 0 lands on 1 + 4 - 0 = 5 and the rest follow leftwards on 4,
            // 3 and 2. That is why the destination is six pixels wide.
            const int c0 = mirror == Facing::Left ? 5 : 1; // column of sheet column 0
            const int step = mirror == Facing::Left ? -1 : 1;
            EXPECT_EQ(dst.pixel(c0, 0), background);
            EXPECT_EQ(dst.pixel(c0 + step, 0), (Rgb{254, 255, 255}));
            EXPECT_EQ(dst.pixel(c0 + 2 * step, 0), kBlack);
            EXPECT_EQ(dst.pixel(c0 + 3 * step, 0), (Rgb{12, 200, 77}));
        }
    }
}

TEST(DrawSprite, ABlockAtDestX100IsMirroredOneColumnToTheRight) {
    std::mt19937 rng(1);
    Bitmap image = Noise(64, 32, rng); // no pure white: every pixel opaque
    image.set_pixel(0, 0, Rgb{1, 1, 1});
    SheetObj s(image, MakeMask(image));
    const Rgb bg{7, 7, 7};
    struct Case {
        Facing mirror;
        int first, last; // columns written
    } cases[] = {{Facing::Right, 100, 131}, {Facing::Left, 101, 132}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mirror));
        Bitmap dst(256, 40);
        dst.fill(bg);
        DrawSprite(dst, 100, 4, 32, 32, s.obj, 16, 0, c.mirror);
        for (int y = 4; y < 36; ++y) {
            // The columns just outside the block must keep the background. Column 100 is written
            // only unmirrored and column 132 only mirrored, so a mirror without the one-column
            // shift fails here.
            EXPECT_EQ(dst.pixel(c.first - 1, y), bg);
            EXPECT_EQ(dst.pixel(c.last + 1, y), bg);
            for (int i = 0; i < 32; ++i) {
                const int column = c.mirror == Facing::Left ? 132 - i : 100 + i;
                ASSERT_EQ(dst.pixel(column, y), image.pixel(16 + i, y - 4)) << "sheet column " << 16 + i;
            }
        }
        EXPECT_EQ(dst.pixel(c.mirror == Facing::Left ? 132 : 100, 4), image.pixel(16, 0))
            << "the block's leftmost sheet column";
    }
}

TEST(DrawSprite, DrawingTwiceGivesTheSamePictureAsDrawingOnce) {
    std::mt19937 rng(2);
    // The sheet is moved into s before its mask can be made from it, so an empty bitmap holds the
    // mask's place until the next line.
    SheetObj s(Sheet(48, 32, rng), Bitmap{});
    s.mask = MakeMask(s.image);
    for (const Facing mirror : {Facing::Right, Facing::Left}) {
        Bitmap once = Noise(40, 30, rng);
        // Row -3 puts the block's top three rows above the destination, so repeating the draw is
        // checked on a clipped block too.
        DrawSprite(once, 5, -3, 32, 32, s.obj, 8, 0, mirror);
        Bitmap twice = once;
        DrawSprite(twice, 5, -3, 32, 32, s.obj, 8, 0, mirror);
        EXPECT_EQ(twice, once);
    }
}

// With a mask made by MakeMask, the two passes amount to a transparent copy: the destination
// keeps its pixel where the sheet is pure white and takes the sheet's pixel elsewhere.
TEST(DrawSprite, IsATransparentCopyClippedAtEveryEdge) {
    std::mt19937 rng(3);
    SheetObj s(Sheet(64, 32, rng), Bitmap{});
    s.mask = MakeMask(s.image);
    for (int n = 0; n < 1500; ++n) {
        // The destination is 48 by 36 and blocks are at most 34 pixels a side, so these ranges
        // include blocks wholly outside it as well as ones cut at an edge.
        const int destX = Pick(rng, -40, 50), destY = Pick(rng, -40, 40);
        // A block from column 32 that is 34 wide reaches column 65 of a 64-column sheet, so some
        // blocks run past the sheet, where nothing may be drawn.
        const int srcX = Pick(rng, 0, 2) * 16, srcY = Pick(rng, 0, 1) * 16;
        const int width = Pick(rng, 0, 34), height = Pick(rng, 0, 34);
        const bool mirrored = Pick(rng, 0, 1) == 1;
        Bitmap dst = Noise(48, 36, rng);
        Bitmap want = dst;
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const long long dx = DestColumn(destX, width, i, mirrored), dy = destY + j;
                if (!Inside(s.image, srcX + i, srcY + j) || !Inside(want, dx, dy)) continue;
                const Rgb p = s.image.pixel(srcX + i, srcY + j);
                if (p != kWhite) want.set_pixel(static_cast<int>(dx), static_cast<int>(dy), p);
            }
        }
        DrawSprite(dst, destX, destY, width, height, s.obj, srcX, srcY, mirrored ? Facing::Left : Facing::Right);
        ASSERT_EQ(dst, want) << "at " << destX << "," << destY << " size " << width << "x" << height << " from " << srcX
                             << "," << srcY << (mirrored ? " mirrored" : "");
    }
}

// Any image and mask, matching or not, and blocks reaching past the sheet as well: the result is
// exactly the erase pass followed by the invert pass, and no pixel outside the block DrawSprite
// returns has changed (a game restores only those blocks under a still camera).
TEST(DrawSprite, EqualsTheErasePassFollowedByTheInvertPass) {
    std::mt19937 rng(4);
    for (int n = 0; n < 1500; ++n) {
        const int sw = Pick(rng, 1, 20), sh = Pick(rng, 1, 20);
        // Image and mask are unrelated noise, which reaches mask values other than black and
        // white. They share a size because the reference reads both at the same coordinates.
        SheetObj s(Noise(sw, sh, rng), Noise(sw, sh, rng));
        const int destX = Pick(rng, -25, 30), destY = Pick(rng, -25, 30);
        const int srcX = Pick(rng, -8, 22), srcY = Pick(rng, -8, 22);
        // The range starts at -1 so that zero and negative sizes occur; the reference's loops then
        // never run and the destination must stay unchanged.
        const int width = Pick(rng, -1, 24), height = Pick(rng, -1, 24);
        const Facing mirror = Pick(rng, 0, 1) == 1 ? Facing::Left : Facing::Right;
        Bitmap dst = Noise(Pick(rng, 0, 24), Pick(rng, 0, 24), rng);
        Bitmap want = dst;
        ReferenceSprite(want, destX, destY, width, height, s.image, s.mask, srcX, srcY, mirror == Facing::Left);
        const Bitmap before = dst;
        const Rect block = DrawSprite(dst, destX, destY, width, height, s.obj, srcX, srcY, mirror);
        ASSERT_EQ(dst, want) << "at " << destX << "," << destY << " size " << width << "x" << height << " from " << srcX
                             << "," << srcY << " mirror " << static_cast<int>(mirror);
        for (int y = 0; y < dst.height(); ++y) {
            for (int x = 0; x < dst.width(); ++x) {
                // The returned rectangle is half open. If its width or height is zero, no pixel is
                // skipped and the whole destination must equal the earlier copy.
                if (x >= block.x && x < block.x + block.w && y >= block.y && y < block.y + block.h) continue;
                ASSERT_EQ(dst.pixel(x, y), before.pixel(x, y))
                    << "outside the block at " << x << "," << y << ", drawn at " << destX << "," << destY << " size "
                    << width << "x" << height << " mirror " << static_cast<int>(mirror);
            }
        }
    }
}

// Blocks wider than the blit's internal batches, and a mask whose size differs from its image's
// (each pass then clips on its own): still exactly the two passes.
TEST(DrawSprite, WideBlocksAndMismatchedMasksEqualTheTwoPasses) {
    std::mt19937 rng(11);
    struct Case {
        int imageW, imageH, maskW, maskH, dstW, destX, width;
    };
    // The first two cases are thousands of columns wide, cut at the destination's left edge and at
    // its right. The last two give the mask fewer columns but more rows than the image, then the
    // reverse.
    for (const Case c : {Case{2600, 3, 2600, 3, 2700, -40, 2650}, Case{2600, 3, 2600, 3, 1200, 5, 2600},
                         Case{30, 20, 12, 25, 40, -3, 30}, Case{12, 20, 30, 9, 40, 4, 30}}) {
        for (const Facing mirror : {Facing::Right, Facing::Left}) {
            SheetObj s(Noise(c.imageW, c.imageH, rng), Noise(c.maskW, c.maskH, rng));
            Bitmap dst = Noise(c.dstW, 30, rng);
            Bitmap want = dst;
            // The taller bitmap sets the height, so with a 20-row image and a 25-row mask the last
            // five rows get the erase pass alone.
            const int height = std::max(c.imageH, c.maskH);
            // Matching sizes: the pixel-by-pixel reference. Otherwise the two transfers, which
            // clip each against its own bitmap.
            if (c.imageW == c.maskW && c.imageH == c.maskH) {
                ReferenceSprite(want, c.destX, 2, c.width, height, s.image, s.mask, 1, 0, mirror == Facing::Left);
            } else if (mirror == Facing::Left) {
                // Erase has to come before invert. With mask 0 and image 5, this order leaves 5,
                // while the reverse would leave 0.
                Blit(want, c.destX, 2, c.width, height, s.mask, 1, 0, Rop::Erase, Facing::Left);
                Blit(want, c.destX, 2, c.width, height, s.image, 1, 0, Rop::Invert, Facing::Left);
            } else {
                Blit(want, c.destX, 2, c.width, height, s.mask, 1, 0, Rop::Erase);
                Blit(want, c.destX, 2, c.width, height, s.image, 1, 0, Rop::Invert);
            }
            DrawSprite(dst, c.destX, 2, c.width, height, s.obj, 1, 0, mirror);
            ASSERT_EQ(dst, want) << c.imageW << "x" << c.imageH << " mask " << c.maskW << "x" << c.maskH << " mirror "
                                 << static_cast<int>(mirror);
        }
    }
}

TEST(MakeMask, WhiteStaysWhiteAndEveryOtherColourTurnsBlack) {
    // The three colours after white each fall one step short in a different channel, so a mask
    // maker that ignored any one channel would fail.
    const Rgb colours[] = {kWhite, Rgb{254, 255, 255}, Rgb{255, 254, 255}, Rgb{255, 255, 254},
                           kBlack, Rgb{1, 2, 3},       Rgb{128, 128, 128}, Rgb{255, 0, 255}};
    Bitmap image(4, 2);
    for (int k = 0; k < 8; ++k) image.set_pixel(k % 4, k / 4, colours[k]);
    const Bitmap mask = MakeMask(image);
    ASSERT_EQ(mask.width(), 4);
    ASSERT_EQ(mask.height(), 2);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(mask.pixel(k % 4, k / 4), k == 0 ? kWhite : kBlack) << k;
    EXPECT_TRUE(MakeMask(Bitmap{}).empty());
}
