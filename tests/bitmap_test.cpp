// Bitmaps and block transfers: raster operations, mirroring, fills and clipping, checked against
// a plain per-pixel model of each transfer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include "gfx/bitmap.hpp"

using namespace kelvane;

namespace {

std::uint8_t apply(Rop rop, std::uint8_t s, std::uint8_t d) {
    switch (rop) {
    case Rop::Copy: return s;
    case Rop::Erase: return static_cast<std::uint8_t>(s & ~d);
    case Rop::Invert: return static_cast<std::uint8_t>(s ^ d);
    }
    return d;
}

bool inside(const Bitmap& b, long long x, long long y) { return x >= 0 && y >= 0 && x < b.width() && y < b.height(); }

// The model: block offset (i, j) takes source pixel (sx + i, sy + j) to destination column
// dx + i (or dx + w - i when mirrored) and row dy + j, whenever both pixels exist.
void ReferenceBlit(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, Rop rop,
                   bool mirrored) {
    for (long long j = 0; j < h; ++j) {
        for (long long i = 0; i < w; ++i) {
            const long long srcX = static_cast<long long>(sx) + i, srcY = static_cast<long long>(sy) + j;
            const long long dstX = mirrored ? static_cast<long long>(dx) + w - i : static_cast<long long>(dx) + i;
            const long long dstY = static_cast<long long>(dy) + j;
            if (!inside(src, srcX, srcY) || !inside(dst, dstX, dstY)) continue;
            const Rgb s = src.pixel(static_cast<int>(srcX), static_cast<int>(srcY));
            const Rgb d = dst.pixel(static_cast<int>(dstX), static_cast<int>(dstY));
            dst.set_pixel(static_cast<int>(dstX), static_cast<int>(dstY),
                          Rgb{apply(rop, s.r, d.r), apply(rop, s.g, d.g), apply(rop, s.b, d.b)});
        }
    }
}

void ReferenceFill(Bitmap& b, int x, int y, int w, int h, Rgb c) {
    for (int yy = 0; yy < b.height(); ++yy)
        for (int xx = 0; xx < b.width(); ++xx)
            if (xx >= x && yy >= y && xx - static_cast<long long>(x) < w && yy - static_cast<long long>(y) < h)
                b.set_pixel(xx, yy, c);
}

Bitmap Noise(int w, int h, std::mt19937& rng) {
    Bitmap b(w, h);
    for (std::size_t k = 0; k < b.size_bytes(); ++k) b.data()[k] = static_cast<std::uint8_t>(rng());
    return b;
}

int Pick(std::mt19937& rng, int lo, int hi) { // lo..hi inclusive
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
}

const char* Name(Rop rop) {
    switch (rop) {
    case Rop::Copy: return "Copy";
    case Rop::Erase: return "Erase";
    case Rop::Invert: return "Invert";
    }
    return "?";
}

} // namespace

TEST(Bitmap, NewAndResizedBitmapsAreBlackAndNegativeSizesAreEmpty) {
    Bitmap b(3, 2);
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.height(), 2);
    ASSERT_EQ(b.size_bytes(), 18u);
    for (std::size_t k = 0; k < b.size_bytes(); ++k) EXPECT_EQ(b.data()[k], 0);

    b.fill(kWhite);
    b.resize(2, 4);
    ASSERT_EQ(b.size_bytes(), 24u);
    for (std::size_t k = 0; k < b.size_bytes(); ++k) EXPECT_EQ(b.data()[k], 0);

    b.resize(-5, 7);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.size_bytes(), 0u);
}

TEST(Bitmap, PixelsAreStoredBlueGreenRedTopDown) {
    Bitmap b(2, 2);
    b.set_pixel(1, 1, Rgb{10, 20, 30});
    const std::uint8_t* p = b.row(1) + 3;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(b.pixel(1, 1), (Rgb{10, 20, 30}));
}

TEST(Blit, RasterOperationsCombineSourceAndDestinationBitwise) {
    // Per channel: S = 1100b, D = 1010b.
    const Rgb s{0xCC, 0xF0, 0x0F}, d{0xAA, 0x3C, 0xFF};
    struct Case {
        Rop rop;
        Rgb want;
    } cases[] = {
        {Rop::Copy, s},
        {Rop::Erase, Rgb{0x44, 0xC0, 0x00}},  // S AND NOT D
        {Rop::Invert, Rgb{0x66, 0xCC, 0xF0}}, // S XOR D
    };
    for (const Case& c : cases) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(Name(c.rop)) + (mirrored ? " mirrored" : ""));
            Bitmap src(1, 1), dst(1, 1);
            src.set_pixel(0, 0, s);
            dst.set_pixel(0, 0, d);
            if (mirrored) Blit(dst, -1, 0, 1, 1, src, 0, 0, c.rop, Facing::Left); // 1 wide at -1 lands in column 0
            else Blit(dst, 0, 0, 1, 1, src, 0, 0, c.rop);
            EXPECT_EQ(dst.pixel(0, 0), c.want);
        }
    }
}

TEST(BlitFacingLeft, ABlockAtDestX100CoversColumns101To132ReversedInPlace) {
    std::mt19937 rng(7);
    const Bitmap src = Noise(40, 3, rng);
    Bitmap dst(200, 3);
    dst.fill(Rgb{1, 2, 3});
    Blit(dst, 100, 0, 32, 3, src, 5, 0, Rop::Copy, Facing::Left);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(dst.pixel(100, y), (Rgb{1, 2, 3})) << "column 100 is left alone";
        EXPECT_EQ(dst.pixel(133, y), (Rgb{1, 2, 3})) << "column 133 is left alone";
        for (int i = 0; i < 32; ++i) EXPECT_EQ(dst.pixel(132 - i, y), src.pixel(5 + i, y)) << "i=" << i;
    }
}

// Random bitmaps, blocks and positions around and across every edge of both bitmaps, all three
// operations, plain and mirrored: the whole destination must equal the model's. Under the
// sanitizer build this also proves that no transfer reads or writes outside either bitmap.
TEST(Blit, RandomGeometriesMatchThePerPixelModel) {
    std::mt19937 rng(20240611);
    for (int n = 0; n < 4000; ++n) {
        const Bitmap src = Noise(Pick(rng, 0, 9), Pick(rng, 0, 9), rng);
        Bitmap dst = Noise(Pick(rng, 0, 9), Pick(rng, 0, 9), rng);
        const int w = Pick(rng, -2, 13), h = Pick(rng, -2, 13);
        const int sx = Pick(rng, -14, 12), sy = Pick(rng, -14, 12);
        const int dx = Pick(rng, -14, 12), dy = Pick(rng, -14, 12);
        const Rop rop = static_cast<Rop>(Pick(rng, 0, 2));
        const bool mirrored = Pick(rng, 0, 1) == 1;
        Bitmap want = dst;
        ReferenceBlit(want, dx, dy, w, h, src, sx, sy, rop, mirrored);
        if (mirrored) Blit(dst, dx, dy, w, h, src, sx, sy, rop, Facing::Left);
        else Blit(dst, dx, dy, w, h, src, sx, sy, rop);
        ASSERT_EQ(dst, want) << Name(rop) << (mirrored ? " mirrored" : "") << " src " << src.width() << "x"
                             << src.height() << " at " << sx << "," << sy << " dst " << want.width() << "x"
                             << want.height() << " at " << dx << "," << dy << " size " << w << "x" << h;
    }
}

// Long rows and tall blocks: rows far wider than a sprite and blocks of many rows, clipped or not.
TEST(Blit, WideAndTallBlocksMatchThePerPixelModel) {
    struct Case {
        int srcW, srcH, dstW, dstH, dx, dy, w, h, sx, sy;
    } cases[] = {
        {2600, 3, 2600, 3, 0, 0, 2600, 3, 0, 0},      {2600, 3, 2500, 4, -37, 1, 2600, 3, 0, 0},
        {2600, 3, 2600, 3, 5, 0, 2590, 3, 3, 0},      {300, 40, 256, 40, 0, 0, 300, 40, 0, 0},
        {512, 224, 256, 224, 0, 0, 256, 224, 128, 0}, {33, 70, 40, 70, 3, -2, 33, 72, 0, 0},
        {1100, 5, 1200, 5, 20, 0, 1100, 5, 0, 0},
    };
    std::mt19937 rng(99);
    for (const Case& c : cases) {
        const Bitmap src = Noise(c.srcW, c.srcH, rng);
        for (Rop rop : {Rop::Copy, Rop::Erase, Rop::Invert}) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(::testing::Message() << Name(rop) << (mirrored ? " mirrored " : " ") << c.w << "x" << c.h
                                                  << " at " << c.dx << "," << c.dy);
                Bitmap dst = Noise(c.dstW, c.dstH, rng);
                Bitmap want = dst;
                ReferenceBlit(want, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, rop, mirrored);
                if (mirrored) Blit(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, rop, Facing::Left);
                else Blit(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, rop);
                EXPECT_EQ(dst, want);
            }
        }
    }
}

// A bitmap drawn onto itself, the two blocks overlapping: the result is as if the source block
// had been read whole before anything was written.
TEST(Blit, ABitmapDrawnOntoItselfReadsTheBlockBeforeWritingIt) {
    struct Case {
        int dx, dy, sx, sy;
    } cases[] = {{3, 0, 0, 0}, {0, 0, 3, 0}, {1, 1, 0, 0}, {0, 0, 2, 1}, {-2, 0, 0, 0}, {0, 0, 0, 0}};
    std::mt19937 rng(12);
    for (const Case& c : cases) {
        for (Rop rop : {Rop::Copy, Rop::Erase, Rop::Invert}) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(::testing::Message() << Name(rop) << (mirrored ? " mirrored " : " ") << c.sx << "," << c.sy
                                                  << " -> " << c.dx << "," << c.dy);
                Bitmap b = Noise(80, 6, rng);
                const Bitmap before = b;
                Bitmap want = b;
                ReferenceBlit(want, c.dx, c.dy, 70, 5, before, c.sx, c.sy, rop, mirrored);
                if (mirrored) Blit(b, c.dx, c.dy, 70, 5, b, c.sx, c.sy, rop, Facing::Left);
                else Blit(b, c.dx, c.dy, 70, 5, b, c.sx, c.sy, rop);
                EXPECT_EQ(b, want);
            }
        }
    }
}

// Coordinates and sizes at the ends of the int range: no overflow, nothing drawn out of place.
TEST(Blit, ExtremeCoordinatesAndSizesAreClippedWithoutOverflow) {
    struct Case {
        int dx, dy, w, h, sx, sy;
    } cases[] = {
        {INT_MAX, 0, 4, 4, 0, 0},
        {INT_MIN, 0, 4, 4, 0, 0},
        {0, INT_MAX, 4, 4, 0, 0},
        {0, INT_MIN, 4, 4, 0, 0},
        {0, 0, 4, 4, INT_MAX, 0},
        {0, 0, 4, 4, INT_MIN, INT_MIN},
        {0, 0, INT_MAX, INT_MAX, 0, 0},
        {-2, -3, INT_MAX, INT_MAX, 1, 1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {2, 1, INT_MIN, INT_MIN, 0, 0},
        {-INT_MAX + 3, 0, INT_MAX, 5, 0, 0},
    };
    std::mt19937 rng(3);
    const Bitmap src = Noise(6, 5, rng);
    for (const Case& c : cases) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << " " << c.w << "x" << c.h << " from " << c.sx
                                              << "," << c.sy << (mirrored ? " mirrored" : ""));
            Bitmap dst = Noise(7, 4, rng);
            Bitmap want = dst;
            // The model walks every block offset: feed it only blocks it can walk quickly.
            if (static_cast<long long>(c.w) * c.h < 100)
                ReferenceBlit(want, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, Rop::Invert, mirrored);
            if (mirrored) Blit(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, Rop::Invert, Facing::Left);
            else Blit(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, Rop::Invert);
            if (static_cast<long long>(c.w) * c.h < 100) {
                EXPECT_EQ(dst, want);
            }
        }
    }
    // A huge block from the origin covers exactly the overlap of the two bitmaps.
    Bitmap dst(7, 4);
    Blit(dst, 0, 0, INT_MAX, INT_MAX, src, 0, 0, Rop::Copy);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.pixel(x, y), x < 6 ? src.pixel(x, y) : kBlack) << x << "," << y;
}

TEST(Fill, FillsOnlyTheClippedRectangle) {
    struct Case {
        int x, y, w, h;
    } cases[] = {
        {1, 1, 3, 2},
        {-2, -1, 4, 3},
        {4, 3, 10, 10},
        {0, 0, 0, 5},
        {0, 0, 5, -1},
        {6, 0, 2, 2},
        {0, 5, 2, 2},
        {-5, 0, 5, 5},
        {0, 0, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {-3, -3, INT_MAX, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        std::mt19937 rng(11);
        Bitmap b = Noise(6, 5, rng);
        Bitmap want = b;
        ReferenceFill(want, c.x, c.y, c.w, c.h, Rgb{9, 8, 7});
        b.fill(c.x, c.y, c.w, c.h, Rgb{9, 8, 7});
        EXPECT_EQ(b, want);
    }
}

namespace {

// Makes the transfers use one instruction set for a scope, then the one in use before.
class ForcedIsa {
public:
    explicit ForcedIsa(BlitIsa isa) : before_(ActiveBlitIsa()), forced_(UseBlitIsa(isa)) {}
    ~ForcedIsa() { UseBlitIsa(before_); }
    ForcedIsa(const ForcedIsa&) = delete;
    ForcedIsa& operator=(const ForcedIsa&) = delete;
    bool forced() const { return forced_; }

private:
    BlitIsa before_;
    bool forced_;
};

constexpr BlitIsa kIsas[] = {BlitIsa::Portable, BlitIsa::Avx2, BlitIsa::Avx512};

const char* Name(BlitIsa isa) {
    switch (isa) {
    case BlitIsa::Portable: return "Portable";
    case BlitIsa::Avx2: return "Avx2";
    case BlitIsa::Avx512: return "Avx512";
    }
    return "?";
}

} // namespace

TEST(BlitIsa, ThePortableSetAlwaysRunsAndAnUnsupportedSetIsRefused) {
    EXPECT_TRUE(BlitIsaSupported(BlitIsa::Portable));
    EXPECT_TRUE(BlitIsaSupported(ActiveBlitIsa()));
    for (BlitIsa isa : kIsas) {
        SCOPED_TRACE(Name(isa));
        const BlitIsa before = ActiveBlitIsa();
        const ForcedIsa forced(isa);
        EXPECT_EQ(forced.forced(), BlitIsaSupported(isa));
        EXPECT_EQ(ActiveBlitIsa(), forced.forced() ? isa : before);
    }
}

// Each instruction set the machine runs, forced in turn: random blocks up to about a hundred
// pixels wide, so that the vector loops, their ragged last vectors, rows shorter than one vector
// and the reversing shuffles all run, plus one block wider than a mirrored batch; every operation,
// plain, mirrored and masked, against the per-pixel model (a masked block is the mask's erase
// followed by the image's invert).
TEST(BlitIsa, EverySupportedSetMatchesThePerPixelModel) {
    for (BlitIsa isa : kIsas) {
        const ForcedIsa forced(isa);
        if (!forced.forced()) continue;
        SCOPED_TRACE(Name(isa));
        std::mt19937 rng(515);
        for (int n = 0; n < 3000; ++n) {
            const bool wide = n == 0;
            const int srcW = wide ? 1100 : Pick(rng, 0, 100), srcH = Pick(rng, 0, 6);
            const Bitmap src = Noise(srcW, srcH, rng), image = Noise(srcW, srcH, rng);
            Bitmap dst = Noise(wide ? 1200 : Pick(rng, 0, 100), Pick(rng, 0, 6), rng);
            const int w = wide ? 1100 : Pick(rng, -2, 110), h = Pick(rng, -1, 8);
            const int sx = Pick(rng, -12, srcW), sy = Pick(rng, -3, 4);
            const int dx = Pick(rng, -40, dst.width()), dy = Pick(rng, -3, 4);
            const int kind = Pick(rng, 0, 3); // 0..2: a raster operation; 3: masked
            const bool mirrored = Pick(rng, 0, 1) == 1;
            Bitmap want = dst;
            if (kind == 3) {
                ReferenceBlit(want, dx, dy, w, h, src, sx, sy, Rop::Erase, mirrored);
                ReferenceBlit(want, dx, dy, w, h, image, sx, sy, Rop::Invert, mirrored);
                BlitMasked(dst, dx, dy, w, h, src, image, sx, sy, mirrored ? Facing::Left : Facing::Right);
            } else {
                const Rop rop = static_cast<Rop>(kind);
                ReferenceBlit(want, dx, dy, w, h, src, sx, sy, rop, mirrored);
                Blit(dst, dx, dy, w, h, src, sx, sy, rop, mirrored ? Facing::Left : Facing::Right);
            }
            ASSERT_EQ(dst, want) << (kind == 3 ? "masked" : Name(static_cast<Rop>(kind)))
                                 << (mirrored ? " mirrored" : "") << " src " << srcW << "x" << srcH << " at " << sx
                                 << "," << sy << " dst " << want.width() << "x" << want.height() << " at " << dx << ","
                                 << dy << " size " << w << "x" << h;
        }
    }
}
