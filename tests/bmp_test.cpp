// The BMP codec: generated files of every header kind, bit depth, orientation and compression
// decoded both by our codec and by SDL2's loader (when the tests are built with SDL2) and required
// to agree pixel for pixel; hand-made fixtures with known pixels; the encoder's round trip; and
// malformed files, which must end in DataFileError naming the file, never a crash.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scratch_dir.hpp"
#include "gfx/bmp.hpp"
#include "gfx/error.hpp"
#include "host/file_io.hpp"

#ifdef KELVANE_TEST_SDL2
#include <SDL.h>
#endif

namespace kelvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

void Put16(Bytes& o, std::uint32_t v) {
    o.push_back(static_cast<std::uint8_t>(v));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& o, std::uint32_t v) {
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}
void Set32(Bytes& o, std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) o[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void Set16(Bytes& o, std::size_t at, std::uint32_t v) {
    o[at] = static_cast<std::uint8_t>(v);
    o[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Everything a test file is made of. The writer stores the fields as given, so a test can also
// write files that are wrong on purpose.
struct BmpSpec {
    std::uint32_t header = 40; // 12 (core), 40, 52, 56, 108 (V4) or 124 (V5)
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: top-down rows
    std::uint32_t bpp = 24;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    std::vector<Rgb> palette;             // 3-byte entries after a core header, 4-byte otherwise
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    Bytes pixels;                         // the pixel array as stored in the file
};

Bytes WriteBmp(const BmpSpec& s) {
    Bytes info;
    if (s.header == 12) {
        Put16(info, static_cast<std::uint32_t>(s.width));
        Put16(info, static_cast<std::uint32_t>(s.height));
        Put16(info, 1);
        Put16(info, s.bpp);
    } else {
        Put32(info, static_cast<std::uint32_t>(s.width));
        Put32(info, static_cast<std::uint32_t>(s.height));
        Put16(info, 1);
        Put16(info, s.bpp);
        Put32(info, s.compression);
        Put32(info, static_cast<std::uint32_t>(s.pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, s.coloursUsed);
        Put32(info, 0);
        // Masks sit inside headers of 52 bytes and more, and follow a 40-byte header.
        const bool bitfields = s.compression == kBitfields;
        if (s.header >= 52 || bitfields) {
            for (int k = 0; k < 3; ++k) Put32(info, s.masks[static_cast<std::size_t>(k)]);
            if (s.header >= 56) Put32(info, s.masks[3]);
        }
        const std::size_t want = s.header - 4 + (s.header == 40 && bitfields ? 12 : 0);
        if (s.header >= 108) {
            Put32(info, 0x73524742); // colour space "sRGB"
        }
        info.resize(want, 0);
    }
    Bytes out{'B', 'M'};
    const std::size_t paletteBytes = s.palette.size() * (s.header == 12 ? 3 : 4);
    const std::size_t offset = 14 + 4 + info.size() + paletteBytes;
    Put32(out, static_cast<std::uint32_t>(offset + s.pixels.size()));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(offset));
    Put32(out, s.header);
    out.insert(out.end(), info.begin(), info.end());
    for (const Rgb& c : s.palette) {
        out.insert(out.end(), {c.b, c.g, c.r});
        if (s.header != 12) out.push_back(0);
    }
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// Packs rows of raw pixel values (indices, 16- or 32-bit words, or 0xRRGGBB for 24 bits) in the
// order given, each row padded to 4 bytes.
Bytes PackRows(const std::vector<std::vector<std::uint32_t>>& rows, std::uint32_t bpp) {
    Bytes out;
    for (const auto& row : rows) {
        Bytes r;
        std::uint32_t acc = 0;
        int used = 0;
        for (std::uint32_t v : row) {
            switch (bpp) {
            case 1:
            case 4:
                acc = acc << bpp | v;
                used += static_cast<int>(bpp);
                if (used == 8) {
                    r.push_back(static_cast<std::uint8_t>(acc));
                    acc = 0;
                    used = 0;
                }
                break;
            case 8: r.push_back(static_cast<std::uint8_t>(v)); break;
            case 16: Put16(r, v); break;
            case 24: r.insert(r.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)}); break;
            default: Put32(r, v);
            }
        }
        if (used > 0) r.push_back(static_cast<std::uint8_t>(acc << (8 - used)));
        while (r.size() % 4 != 0) r.push_back(0);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// ---- RLE writer -----------------------------------------------------------------------------

// Length of the stretch from i that repeats a (RLE8) or alternates a, b (RLE4), at most 255.
std::size_t RunLength(const std::vector<std::uint32_t>& row, std::size_t i, bool four) {
    std::size_t n = 1;
    while (i + n < row.size() && n < 255) {
        const std::uint32_t want = four && n % 2 == 1 ? row[i + 1] : row[i];
        if (row[i + n] != want) break;
        ++n;
    }
    return n;
}

// Encodes row[from, to) with encoded runs and absolute runs.
void EncodeStretch(Bytes& o, const std::vector<std::uint32_t>& row, std::size_t from, std::size_t to, bool four) {
    std::size_t i = from;
    while (i < to) {
        std::size_t run = std::min(RunLength(row, i, four), to - i);
        if (run >= 3 || to - i < 3) {
            if (to - i < 3) run = std::min<std::size_t>(run, to - i);
            const std::uint32_t b = run > 1 ? row[i + 1] : row[i];
            o.push_back(static_cast<std::uint8_t>(run));
            o.push_back(static_cast<std::uint8_t>(four ? row[i] << 4 | b : row[i]));
            i += run;
            continue;
        }
        std::size_t j = i; // literal stretch up to the next run of 3 or more
        while (j < to && j - i < 255 && (RunLength(row, j, four) < 3 || j + 2 >= to)) ++j;
        const std::size_t n = j - i;
        if (n < 3) { // too short for an absolute run: single-pixel runs
            for (; i < j; ++i) {
                o.push_back(1);
                o.push_back(static_cast<std::uint8_t>(four ? row[i] << 4 : row[i]));
            }
            continue;
        }
        o.push_back(0);
        o.push_back(static_cast<std::uint8_t>(n));
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < n; k += four ? 2 : 1, ++bytes) {
            if (four) o.push_back(static_cast<std::uint8_t>(row[i + k] << 4 | (k + 1 < n ? row[i + k + 1] : 0)));
            else o.push_back(static_cast<std::uint8_t>(row[i + k]));
        }
        if (bytes % 2 != 0) o.push_back(0);
        i = j;
    }
}

// Encodes rows given bottom row first. With skips, stretches of index 0 are left out with deltas,
// end-of-line codes and an early end of bitmap, as the decoder fills unwritten pixels with index 0.
Bytes EncodeRle(const std::vector<std::vector<std::uint32_t>>& rows, bool four, bool skips) {
    Bytes o;
    const std::size_t h = rows.size(), w = rows[0].size();
    auto zeros = [&](std::size_t y, std::size_t x) { // zero run length in row y from column x
        std::size_t n = 0;
        while (x + n < w && rows[y][x + n] == 0) ++n;
        return n;
    };
    auto restZero = [&](std::size_t y, std::size_t x) {
        if (zeros(y, x) != w - x) return false;
        for (std::size_t yy = y + 1; yy < h; ++yy)
            if (zeros(yy, 0) != w) return false;
        return true;
    };
    std::size_t y = 0, x = 0;
    while (y < h) {
        if (x == w) {
            if (y + 1 == h) break;
            o.insert(o.end(), {0, 0});
            ++y;
            x = 0;
            continue;
        }
        if (skips && restZero(y, x)) {
            o.insert(o.end(), {0, 1});
            return o;
        }
        const std::size_t z = skips ? zeros(y, x) : 0;
        if (z >= 2) {
            if (x + z == w) {
                if (x > 0 && y + 1 < h && zeros(y + 1, 0) >= x) { // down one row, same column
                    o.insert(o.end(), {0, 2, 0, 1});
                    ++y;
                } else {
                    o.insert(o.end(), {0, 0});
                    ++y;
                    x = 0;
                }
            } else {
                const std::size_t dx = std::min<std::size_t>(z, 255);
                o.insert(o.end(), {0, 2, static_cast<std::uint8_t>(dx), 0});
                x += dx;
            }
            continue;
        }
        std::size_t end = x + 1;
        while (end < w && !(skips && zeros(y, end) >= 2)) ++end;
        EncodeStretch(o, rows[y], x, end, four);
        x = end;
    }
    o.insert(o.end(), {0, 1});
    return o;
}

// ---- generated variants ---------------------------------------------------------------------

struct Format {
    const char* name;
    std::uint32_t bpp;
    std::uint32_t compression;
    std::array<std::uint32_t, 4> masks;
    std::uint32_t colours; // palette entries written; 0 for none
    bool skips;            // RLE: leave stretches of index 0 out
    bool sdlReads = true;  // SDL2 knows no pixel format for some masks
    bool padRows = false;  // RLE: encode each row's padding too, as some editors do
};

const Format kFormats[] = {
    {"1-bit", 1, kRgb, {}, 2, false},
    {"4-bit", 4, kRgb, {}, 16, false},
    {"4-bit, 11 colours", 4, kRgb, {}, 11, false},
    {"8-bit", 8, kRgb, {}, 256, false},
    {"8-bit, 40 colours", 8, kRgb, {}, 40, false},
    {"16-bit 5-5-5", 16, kRgb, {}, 0, false},
    {"16-bit bit fields 5-6-5", 16, kBitfields, {0xF800, 0x07E0, 0x001F, 0}, 0, false},
    {"16-bit bit fields 5-5-5", 16, kBitfields, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0, false},
    {"16-bit bit fields 4-4-4", 16, kBitfields, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0, false, false},
    {"24-bit", 24, kRgb, {}, 0, false},
    {"32-bit", 32, kRgb, {}, 0, false},
    {"32-bit bit fields BGRX", 32, kBitfields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, false},
    {"32-bit bit fields RGBX", 32, kBitfields, {0xFF, 0xFF00, 0xFF0000, 0}, 0, false},
    {"RLE8", 8, kRle8, {}, 256, false},
    {"RLE8, 30 colours, with skips", 8, kRle8, {}, 30, true},
    {"RLE4", 4, kRle4, {}, 16, false},
    {"RLE4, 9 colours, with skips", 4, kRle4, {}, 9, true},
    {"RLE8, rows padded past the width", 8, kRle8, {}, 256, false, true, true},
    {"RLE4, rows padded past the width", 4, kRle4, {}, 16, false, true, true},
};

const Format& FormatNamed(const std::string& name) {
    for (const Format& f : kFormats)
        if (name == f.name) return f;
    throw std::logic_error("no format " + name);
}

std::uint32_t Hash(std::size_t x, std::size_t y) {
    std::uint32_t h = static_cast<std::uint32_t>(x * 2654435761u ^ (y + 17) * 40503u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

struct Variant {
    std::string label;
    BmpSpec layout;
    bool sdlReads = true;
};

// A file of the given kind whose pixels mix long runs with noise.
Variant MakeVariant(std::uint32_t header, const Format& f, bool topDown, int width, int height) {
    Variant v;
    v.label = std::string(f.name) + ", header " + std::to_string(header) + (topDown ? ", top-down" : ", bottom-up") +
              ", " + std::to_string(width) + "x" + std::to_string(height);
    v.sdlReads = f.sdlReads;
    BmpSpec& s = v.layout;
    s.header = header;
    s.width = width;
    s.height = topDown ? -height : height;
    s.bpp = f.bpp;
    s.compression = f.compression;
    s.masks = f.masks;
    const bool full = f.bpp <= 8 && f.colours == (1u << f.bpp);
    s.coloursUsed = f.colours != 0 && !full ? f.colours : 0;
    for (std::uint32_t i = 0; i < f.colours; ++i)
        s.palette.push_back(Rgb{static_cast<std::uint8_t>(i * 53 + 7), static_cast<std::uint8_t>(i * 101 + 3),
                                static_cast<std::uint8_t>(255 - i * 29)});
    std::vector<std::vector<std::uint32_t>> rows; // file order
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    for (std::size_t fy = 0; fy < h; ++fy) {
        std::vector<std::uint32_t> row(w);
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t noise = Hash(x, fy);
            if (f.colours != 0) {
                row[x] = (x < w / 2 ? static_cast<std::uint32_t>(x / 4 + fy) : noise) % f.colours;
                if (f.skips && ((fy % 2 == 1 && x >= 2 && x < 7) || fy == 2 || fy + 1 == h || x + 3 >= w)) row[x] = 0;
            } else if (f.bpp == 24) {
                row[x] = noise & 0xFFFFFF;
            } else {
                row[x] = f.bpp == 16 ? noise & 0xFFFF : noise;
            }
        }
        // Padding to a multiple of 4 pixels, as editors write it. (SDL2 lets pixels past that
        // spill into the neighbouring row; we clip them, as the fixtures below show.)
        if (f.padRows) row.resize((w + 3) / 4 * 4, 1);
        rows.push_back(std::move(row));
    }
    if (f.compression == kRle8 || f.compression == kRle4) s.pixels = EncodeRle(rows, f.compression == kRle4, f.skips);
    else s.pixels = PackRows(rows, f.bpp);
    return v;
}

// Every combination a real file can have: core headers carry only 1, 4, 8 and 24 bits, no
// compression, a full palette and bottom-up rows; RLE files are bottom-up.
std::vector<Variant> AllVariants() {
    std::vector<Variant> out;
    const std::pair<int, int> sizes[] = {{13, 5}, {300, 3}};
    for (std::uint32_t header : {12u, 40u, 52u, 56u, 108u, 124u})
        for (const Format& f : kFormats)
            for (bool topDown : {false, true})
                for (auto [w, h] : sizes) {
                    const bool rle = f.compression == kRle8 || f.compression == kRle4;
                    if (header == 12 && (topDown || f.compression != kRgb || f.bpp == 16 || f.bpp == 32 ||
                                         (f.colours != 0 && f.colours != (1u << f.bpp))))
                        continue;
                    if (rle && topDown) continue;
                    out.push_back(MakeVariant(header, f, topDown, w, h));
                }
    return out;
}

std::string PixelText(const Bitmap& bm, int x, int y) {
    const Rgb c = bm.pixel(x, y);
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// ---- differential check against SDL2 --------------------------------------------------------

#ifdef KELVANE_TEST_SDL2
// SDL2's loader, converted to 24 bits in blue, green, red byte order like our bitmaps.
bool DecodeWithSdl(const Bytes& file, Bitmap& out, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (loaded == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_Surface* bgr = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGR24, 0);
    SDL_FreeSurface(loaded);
    if (bgr == nullptr) {
        error = SDL_GetError();
        return false;
    }
    out = Bitmap(bgr->w, bgr->h);
    for (int y = 0; y < bgr->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bgr->pixels) + static_cast<std::ptrdiff_t>(y) * bgr->pitch;
        std::copy(row, row + out.stride(), out.row(y));
    }
    SDL_FreeSurface(bgr);
    return true;
}

TEST(BmpDecode, AgreesWithSdlOnEveryHeaderDepthOrientationAndCompression) {
    // SDL2 reads every variant except 16-bit 4-4-4 bit fields ("Unknown pixel format"), which
    // are left out here and checked against the other header kinds below.
    for (const Variant& v : AllVariants()) {
        SCOPED_TRACE(v.label);
        if (!v.sdlReads) continue;
        const Bytes file = WriteBmp(v.layout);
        Bitmap ours;
        ASSERT_NO_THROW(ours = DecodeBmp(file, "variant.bmp"));
        Bitmap sdl;
        std::string error;
        ASSERT_TRUE(DecodeWithSdl(file, sdl, error)) << "SDL2 does not read it: " << error;
        ASSERT_EQ(ours.width(), sdl.width());
        ASSERT_EQ(ours.height(), sdl.height());
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                if (ours.pixel(x, y) != sdl.pixel(x, y))
                    FAIL() << "first difference at (" << x << ", " << y << "): ours " << PixelText(ours, x, y)
                           << ", SDL2 " << PixelText(sdl, x, y);
    }
}
#endif

// Without SDL2 the variants must still all decode, to the same pixels whatever the header kind.
TEST(BmpDecode, HeaderKindsAgreeWithEachOther) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Bitmap info = DecodeBmp(WriteBmp(MakeVariant(40, f, false, 13, 5).layout), "info.bmp");
        for (std::uint32_t header : {52u, 56u, 108u, 124u}) {
            SCOPED_TRACE(header);
            EXPECT_EQ(DecodeBmp(WriteBmp(MakeVariant(header, f, false, 13, 5).layout), "v.bmp"), info);
        }
        if (f.compression != kRle8 && f.compression != kRle4) {
            // The same rows stored top-down give the same picture.
            BmpSpec down = MakeVariant(40, f, false, 13, 5).layout;
            const auto stride = down.pixels.size() / 5;
            BmpSpec up = down;
            up.height = -5;
            for (std::size_t r = 0; r < 5; ++r)
                std::copy_n(down.pixels.begin() + static_cast<std::ptrdiff_t>((4 - r) * stride), stride,
                            up.pixels.begin() + static_cast<std::ptrdiff_t>(r * stride));
            EXPECT_EQ(DecodeBmp(WriteBmp(up), "top-down.bmp"), info);
        }
    }
}

// ---- fixtures with known pixels -------------------------------------------------------------

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

std::vector<Rgb> PixelsOf(const Bitmap& bm) {
    std::vector<Rgb> out;
    for (int y = 0; y < bm.height(); ++y)
        for (int x = 0; x < bm.width(); ++x) out.push_back(bm.pixel(x, y));
    return out;
}

TEST(BmpDecode, FixturesGiveTheirKnownPixels) {
    const Rgb grey{0x80, 0x80, 0x80};
    struct Case {
        const char* name;
        BmpSpec layout;
        int width, height;
        std::vector<Rgb> expected; // top row first
    };
    const Case cases[] = {
        // Bottom-up: the first row in the file is the picture's bottom row.
        {"24-bit bottom-up",
         {40, 2, 2, 24, kRgb, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
         2,
         2,
         {kBlue, kBlack, kRed, kGreen}},
        // 1-bit top-down, 3 pixels in the high bits of one byte.
        {"1-bit top-down",
         {40, 3, -2, 1, kRgb, 0, {kBlack, kWhite}, {}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}},
         3,
         2,
         {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
        // Core header: 3-byte palette entries.
        {"4-bit core",
         {12,
          3,
          1,
          4,
          kRgb,
          0,
          {kRed, kGreen, kBlue, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack,
           kBlack, kBlack},
          {},
          {0x12, 0x30, 0, 0}},
         3,
         1,
         {kGreen, kBlue, kWhite}},
        // Index 5 lies beyond a 2-entry palette: black.
        {"8-bit index beyond palette",
         {40, 3, 1, 8, kRgb, 2, {kRed, kGreen}, {}, {1, 5, 0, 0}},
         3,
         1,
         {kGreen, kBlack, kRed}},
        // 5-6-5: a channel scales to 0..255 truncating (5 bits: 16 -> 131; 6 bits: 32 -> 129);
        // plain 16 bits are 5-5-5 with the top bit unused.
        {"16-bit 5-6-5",
         {40,
          4,
          1,
          16,
          kBitfields,
          0,
          {},
          {0xF800, 0x07E0, 0x001F, 0},
          {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00, 0x00, 0x84}},
         4,
         1,
         {kRed, kGreen, Rgb{0, 0, 131}, Rgb{131, 129, 0}}},
        {"16-bit 5-5-5", {40, 2, 1, 16, kRgb, 0, {}, {}, {0x00, 0xFC, 0x1F, 0x00}}, 2, 1, {kRed, kBlue}},
        // 32 bits: the fourth byte (alpha) is ignored.
        {"32-bit alpha ignored",
         {40, 2, 1, 32, kRgb, 0, {}, {}, {0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0xFF, 0x7F}},
         2,
         1,
         {grey, kRed}},
        // RLE8: a run, a delta over 2 pixels, end of line; the next row is an absolute run of 3
        // (padded to a word) and end of bitmap. Unwritten pixels take palette entry 0 (grey).
        {"RLE8 run, delta, absolute",
         {40,
          5,
          2,
          8,
          kRle8,
          0,
          {grey, kRed, kGreen, kBlue},
          {},
          {2, 1, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}},
         5,
         2,
         {kGreen, kBlue, kRed, grey, grey, kRed, kRed, grey, grey, kBlue}},
        // RLE4: a run alternates its two nibbles; an absolute run of 3 nibbles takes 2 bytes,
        // already a whole word.
        {"RLE4 alternating run and absolute",
         {40, 4, 2, 4, kRle4, 0, {grey, kRed, kGreen, kBlue}, {}, {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}},
         4,
         2,
         {kBlue, kRed, kGreen, grey, kRed, kGreen, kRed, kGreen}},
        // Runs, absolute runs and deltas past the end of a row are clipped there; the next row
        // starts at its first pixel after the end of line.
        {"RLE8 clipped at the row end",
         {40, 3, 2, 8, kRle8, 0, {grey, kRed, kGreen}, {}, {5, 1, 0, 0, 0, 5, 2, 2, 2, 1,
                                                            1, 0, 0, 2, 4, 0, 1, 1, 0, 1}},
         3,
         2,
         {kGreen, kGreen, kGreen, kRed, kRed, kRed}},
        {"RLE4 clipped at the row end",
         {40, 3, 2, 4, kRle4, 0, {grey, kRed, kGreen}, {}, {5, 0x12, 0, 0, 0, 5, 0x22, 0x21, 0x10, 0, 0, 1}},
         3,
         2,
         {kGreen, kGreen, kGreen, kRed, kGreen, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap bm = DecodeBmp(WriteBmp(c.layout), "fixture.bmp");
        ASSERT_EQ(bm.width(), c.width);
        ASSERT_EQ(bm.height(), c.height);
        EXPECT_EQ(PixelsOf(bm), c.expected);
    }
}

// ---- encoder --------------------------------------------------------------------------------

Bitmap Pattern(int w, int h) {
    Bitmap bm(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = Hash(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            bm.set_pixel(x, y,
                         Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16)});
        }
    return bm;
}

TEST(BmpEncode, WritesUncompressed24BitBottomUpRowsAndDecodesBack) {
    for (int w : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(w);
        const Bitmap bm = Pattern(w, 3);
        const Bytes file = EncodeBmp(bm);
        const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
        ASSERT_EQ(file.size(), 54 + stride * 3);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(file[10], 54); // pixel data offset
        EXPECT_EQ(file[14], 40); // info header
        EXPECT_EQ(file[22], 3);  // positive height: bottom-up
        EXPECT_EQ(file[28], 24); // bits per pixel
        EXPECT_EQ(file[30], 0);  // uncompressed
        // The first stored row is the bottom one, blue first.
        EXPECT_EQ(file[54], bm.pixel(0, 2).b);
        EXPECT_EQ(file[56], bm.pixel(0, 2).r);
        EXPECT_EQ(DecodeBmp(file, "round.bmp"), bm);
#ifdef KELVANE_TEST_SDL2
        Bitmap sdl;
        std::string error;
        ASSERT_TRUE(DecodeWithSdl(file, sdl, error)) << error;
        EXPECT_EQ(sdl, bm);
#endif
    }
}

TEST(BmpFiles, SaveAndLoadRoundTripAndAMissingFileNamesItself) {
    const kelvane::testing::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const Bitmap bm = Pattern(7, 4);
    SaveBmp(bm, dir / "pattern.bmp");
    EXPECT_EQ(LoadBmp(dir / "pattern.bmp"), bm);
    try {
        LoadBmp(dir / "missing.bmp");
        ADD_FAILURE() << "no error for a missing file";
    } catch (const DataFileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.bmp"), std::string::npos) << e.what();
    }
}

// ---- malformed files ------------------------------------------------------------------------

Bytes Valid24() { return WriteBmp({40, 2, 2, 24, kRgb, 0, {}, {}, Bytes(16, 0x40)}); }
Bytes Valid8() { return WriteBmp({40, 3, 2, 8, kRgb, 4, {kRed, kGreen, kBlue, kWhite}, {}, {0, 1, 2, 0, 3, 2, 1, 0}}); }
Bytes ValidRle8() {
    return WriteBmp({40, 4, 2, 8, kRle8, 2, {kRed, kGreen}, {}, {4, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1}});
}
Bytes ValidRle4() { return WriteBmp({40, 4, 2, 4, kRle4, 2, {kRed, kGreen}, {}, {4, 0x10, 0, 0, 4, 0x01, 0, 1}}); }
Bytes Valid16() { return WriteBmp({124, 2, -2, 16, kBitfields, 0, {}, {0xF800, 0x7E0, 0x1F, 0}, Bytes(8, 0x5A)}); }
Bytes ValidCore() { return WriteBmp({12, 2, 1, 1, kRgb, 0, {kBlack, kWhite}, {}, {0x40, 0, 0, 0}}); }

Bytes With(Bytes b, const std::function<void(Bytes&)>& change) {
    change(b);
    return b;
}
Bytes Cut(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }
Bytes Rle8(std::int32_t w, std::int32_t h, Bytes data) {
    return WriteBmp({40, w, h, 8, kRle8, 2, {kRed, kGreen}, {}, std::move(data)});
}
Bytes Rle4(std::int32_t w, std::int32_t h, Bytes data) {
    return WriteBmp({40, w, h, 4, kRle4, 2, {kRed, kGreen}, {}, std::move(data)});
}

TEST(BmpDecode, MalformedFilesRaiseDataFileErrorNamingTheFile) {
    struct Case {
        const char* label;
        Bytes file;
        const char* says; // a phrase the message must hold
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"wrong signature", With(Valid24(), [](Bytes& b) { b[0] = 'P'; }), "\"BM\""},
        {"only the signature", {'B', 'M'}, "truncated"},
        {"cut inside the info header", Cut(Valid24(), 40), "truncated"},
        {"cut inside the pixels", Cut(Valid24(), Valid24().size() - 4), "truncated"},
        {"unknown header size", With(Valid24(), [](Bytes& b) { Set32(b, 14, 64); }), "header"},
        {"header size 0", With(Valid24(), [](Bytes& b) { Set32(b, 14, 0); }), "header"},
        {"pixel offset past the end", With(Valid24(), [](Bytes& b) { Set32(b, 10, 1000); }), "offset"},
        {"pixel offset inside the headers", With(Valid24(), [](Bytes& b) { Set32(b, 10, 20); }), "offset"},
        {"pixel offset inside the palette", With(Valid8(), [](Bytes& b) { Set32(b, 10, 60); }), "colour table"},
        {"width 0", With(Valid24(), [](Bytes& b) { Set32(b, 18, 0); }), "size"},
        {"height 0", With(Valid24(), [](Bytes& b) { Set32(b, 22, 0); }), "size"},
        {"negative width", With(Valid24(), [](Bytes& b) { Set32(b, 18, 0xFFFFFFFE); }), "size"},
        {"most negative height", With(Valid24(), [](Bytes& b) { Set32(b, 22, 0x80000000); }), "larger than supported"},
        {"absurd width", With(Valid24(), [](Bytes& b) { Set32(b, 18, 0x7FFFFFFF); }), "larger than supported"},
        {"absurd area",
         With(Valid24(),
              [](Bytes& b) {
                  Set32(b, 18, 60000);
                  Set32(b, 22, 60000);
              }),
         "larger than supported"},
        {"large image in a small file",
         With(Valid24(),
              [](Bytes& b) {
                  Set32(b, 18, 4000);
                  Set32(b, 22, 4000);
              }),
         "truncated"},
        {"1-bit image in a small file",
         With(Valid8(),
              [](Bytes& b) {
                  Set16(b, 28, 1);
                  Set32(b, 46, 0);
                  Set32(b, 22, 65536);
              }),
         "truncated"},
        {"bit count 0", With(Valid24(), [](Bytes& b) { Set16(b, 28, 0); }), "bit count"},
        {"bit count 2", With(Valid24(), [](Bytes& b) { Set16(b, 28, 2); }), "bit count"},
        {"bit count 64", With(Valid24(), [](Bytes& b) { Set16(b, 28, 64); }), "bit count"},
        {"core header with 16 bits", With(ValidCore(), [](Bytes& b) { Set16(b, 24, 16); }), "bit count"},
        {"JPEG compression", With(Valid24(), [](Bytes& b) { Set32(b, 30, 4); }), "JPEG"},
        {"unknown compression", With(Valid24(), [](Bytes& b) { Set32(b, 30, 9); }), "unknown compression"},
        {"RLE8 with 24 bits", With(Valid24(), [](Bytes& b) { Set32(b, 30, kRle8); }), "RLE8"},
        {"RLE4 with 8 bits", With(ValidRle8(), [](Bytes& b) { Set32(b, 30, kRle4); }), "RLE4"},
        {"top-down RLE", With(ValidRle8(), [](Bytes& b) { Set32(b, 22, 0xFFFFFFFE); }), "top-down"},
        {"bit fields with 24 bits", With(Valid24(), [](Bytes& b) { Set32(b, 30, kBitfields); }), "16 or 32"},
        {"more colours than 8 bits index", With(Valid8(), [](Bytes& b) { Set32(b, 46, 257); }), "colour table"},
        {"more colours than 4 bits index", With(ValidRle4(), [](Bytes& b) { Set32(b, 46, 17); }), "colour table"},
        {"colour table past the pixel offset", With(Valid8(), [](Bytes& b) { Set32(b, 46, 200); }), "colour table"},
        {"bit fields: zero mask", With(Valid16(), [](Bytes& b) { Set32(b, 58, 0); }), "mask"},
        {"bit fields: overlapping masks", With(Valid16(), [](Bytes& b) { Set32(b, 58, 0x0FE0); }), "overlap"},
        {"bit fields: split mask", With(Valid16(), [](Bytes& b) { Set32(b, 54, 0xE800); }), "mask"},
        {"bit fields: mask past 16 bits", With(Valid16(), [](Bytes& b) { Set32(b, 54, 0x1F800); }), "mask"},
        {"bit fields cut short after a 40-byte header",
         Cut(WriteBmp({40, 1, 1, 16, kBitfields, 0, {}, {0xF800, 0x7E0, 0x1F, 0}, {}}), 60), "truncated"},
        {"RLE8 run past the last row", Rle8(2, 1, {2, 1, 0, 0, 1, 1, 0, 1}), "past the last row"},
        {"RLE8 delta past the last row", Rle8(4, 2, {0, 2, 0, 3, 0, 1}), "past the last row"},
        {"RLE8 data ends inside a row", Rle8(4, 2, {4, 1, 0, 0, 2, 1}), "without an end-of-bitmap"},
        {"RLE8 data ends inside an absolute run", Rle8(4, 1, {0, 4, 1, 1}), "RLE data ends"},
        {"RLE8 data ends inside a delta", Rle8(4, 2, {0, 2, 1}), "RLE data ends"},
        {"RLE8 no data at all", Rle8(4, 2, {}), "RLE data ends"},
        {"RLE4 run past the last row", Rle4(4, 1, {4, 0x11, 0, 0, 1, 0x11, 0, 1}), "past the last row"},
        {"RLE image too large for its data", Rle8(8000, 8000, {0, 1}), "too large for its"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            DecodeBmp(c.file, "sheet.bmp");
            ADD_FAILURE() << "decoded without an error";
        } catch (const DataFileError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("sheet.bmp: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

TEST(BmpDecode, EveryTruncationOfAValidFileFailsCleanlyOrDecodes) {
    const std::pair<const char*, Bytes> files[] = {
        {"24-bit", Valid24()},
        {"8-bit", Valid8()},
        {"RLE8", ValidRle8()},
        {"RLE4", ValidRle4()},
        {"V5 bit fields", Valid16()},
        {"core", ValidCore()},
        {"RLE8 with skips",
         WriteBmp(MakeVariant(40, FormatNamed("RLE8, 30 colours, with skips"), false, 13, 5).layout)},
    };
    for (const auto& [label, file] : files) {
        SCOPED_TRACE(label);
        ASSERT_NO_THROW(DecodeBmp(file, "whole.bmp"));
        for (std::size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE(n);
            const Bytes cut(file.begin(),
                            file.begin() + static_cast<std::ptrdiff_t>(n)); // exact size: ASan sees overreads
            try {
                const Bitmap bm = DecodeBmp(cut, "cut.bmp");
                EXPECT_FALSE(bm.empty());
            } catch (const DataFileError& e) {
                EXPECT_EQ(std::string(e.what()).rfind("cut.bmp: ", 0), 0u) << e.what();
            }
        }
    }
}

} // namespace
} // namespace kelvane
