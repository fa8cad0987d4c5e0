#include "gfx/bmp.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "gfx/error.hpp"

// What the decoder reads
// ----------------------
// The file header ("BM", pixel data offset) followed by one of these headers:
//   12 bytes   core header: 16-bit unsigned width and height, 1, 4, 8 or 24 bits, 3-byte palette
//              entries, no compression;
//   40 bytes   info header; 52 and 56 bytes: the info header with the colour masks (and alpha mask)
//              inside it; 108 bytes (V4) and 124 bytes (V5): the same with colour space data,
//              which is ignored.
// Bit counts 1, 4 and 8 (palette), 16 (5-5-5 by default), 24 and 32 (BGRX by default); 16 and 32
// also with BI_BITFIELDS (or BI_ALPHABITFIELDS) masks, which after a 40-byte header follow it as
// 12 (16) bytes. RLE8 (8 bits) and RLE4 (4 bits), bottom-up only. A negative height means top-down
// rows. Alpha is ignored everywhere: every pixel comes out opaque in a 24-bit bitmap.
//
// Choices where files leave room:
// - A palette index beyond the entries the file holds gives black.
// - The colour table holds "colours used" entries, or 2^bpp when that is 0. More than 2^bpp is an
//   error; when the count is 0 and the gap before the pixel data holds fewer than 2^bpp entries,
//   the entries that fit are taken.
// - Pixels an RLE stream does not write (skipped by end of line, delta or end of bitmap) take
//   index 0, that is palette entry 0, as if the index array had started zeroed.
// - RLE runs, absolute runs and deltas that reach past the end of a row are clipped there: the
//   pixels beyond the width are dropped (some editors encode each row's padding too). Runs in no
//   row (after the last end of line) and deltas below the last row are errors, as is RLE data
//   that ends before an end-of-bitmap code while rows are left.
// - The last row of uncompressed data may lack its padding bytes.
// - A bit-field channel of n bits with value v becomes v * 255 / (2^n - 1), truncated, whether n
//   is below or above 8 (5 bits: 16 -> 131, 31 -> 255).
//
// Size limits, checked in 64 bits before anything is allocated: each side at most kMaxSide
// pixels and at most kMaxPixels pixels in all; uncompressed pixel data must lie wholly in the
// file; RLE images may have at most kRlePixelsPerByte pixels per byte of compressed data plus
// kRleFreePixels (an RLE stream that spells out every pixel needs at least one byte per 128
// pixels, so only images that skip most of their area with deltas could go past this).

namespace kelvane {

namespace {

constexpr std::int64_t kMaxSide = 65536;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26; // 192 MiB at 24 bits
constexpr std::int64_t kRlePixelsPerByte = 256;
constexpr std::int64_t kRleFreePixels = 65536;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

void put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
    o.push_back(static_cast<std::uint8_t>(v));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

// Callers check the bounds first.
std::uint32_t get16(std::span<const std::uint8_t> b, std::size_t o) {
    return std::uint32_t{b[o]} | std::uint32_t{b[o + 1]} << 8;
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t o) { return get16(b, o) | get16(b, o + 2) << 16; }

std::string compression_name(std::uint32_t c) {
    switch (c) {
    case kBiRgb: return "uncompressed";
    case kBiRle8: return "RLE8";
    case kBiRle4: return "RLE4";
    case kBiBitfields: return "BI_BITFIELDS";
    case 4: return "JPEG";
    case 5: return "PNG";
    case kBiAlphaBitfields: return "BI_ALPHABITFIELDS";
    default: return "method " + std::to_string(c);
    }
}

std::string hex(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
    return s;
}

// One colour channel of a bit-field pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0; // position of the lowest mask bit

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
        }
    }
    bool contiguous() const { return mask != 0 && ((mask >> shift) & ((mask >> shift) + 1)) == 0; }

    // The channel scaled to 0..255, truncating: v * 255 / (2^bits - 1).
    std::uint8_t expand(std::uint32_t pixel) const {
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>(v * 255 / (mask >> shift));
    }
};

class Decoder {
public:
    Decoder(std::span<const std::uint8_t> bytes, const std::string& name) : b_(bytes), name_(name) {}

    Bitmap run() {
        read_headers();
        check_size();
        read_palette();
        if (compression_ == kBiRle8 || compression_ == kBiRle4) return decode_rle();
        return decode_plain();
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw DataFileError(name_, what); }

    void need(std::uint64_t end, const char* what) const {
        if (end > b_.size())
            fail("truncated: the file ends inside the " + std::string(what) + " (it has " + std::to_string(b_.size()) +
                 " bytes, " + std::to_string(end) + " are needed)");
    }

    void read_headers() {
        if (b_.empty()) fail("not a BMP file: the file is empty");
        if (b_.size() < 2 || b_[0] != 'B' || b_[1] != 'M') fail("not a BMP file: it does not start with \"BM\"");
        need(18, "file header");
        offset_ = get32(b_, 10);
        header_size_ = get32(b_, 14);
        if (header_size_ != 12 && header_size_ != 40 && header_size_ != 52 && header_size_ != 56 &&
            header_size_ != 108 && header_size_ != 124)
            fail("unsupported BMP header of " + std::to_string(header_size_) +
                 " bytes (12, 40, 52, 56, 108 and 124 are read)");
        need(14 + std::uint64_t{header_size_}, "bitmap header");
        if (header_size_ == 12) {
            core_ = true;
            width_ = static_cast<std::int32_t>(get16(b_, 18));
            height_ = static_cast<std::int32_t>(get16(b_, 20));
            bpp_ = static_cast<std::uint16_t>(get16(b_, 24));
            if (bpp_ != 1 && bpp_ != 4 && bpp_ != 8 && bpp_ != 24)
                fail("bit count " + std::to_string(bpp_) + " is not valid in a core header (1, 4, 8 or 24)");
            palette_start_ = 26;
        } else {
            width_ = static_cast<std::int32_t>(get32(b_, 18));
            height_ = static_cast<std::int32_t>(get32(b_, 22));
            bpp_ = static_cast<std::uint16_t>(get16(b_, 28));
            compression_ = get32(b_, 30);
            colours_used_ = get32(b_, 46);
            if (bpp_ != 1 && bpp_ != 4 && bpp_ != 8 && bpp_ != 16 && bpp_ != 24 && bpp_ != 32)
                fail("bit count " + std::to_string(bpp_) + " is not valid (1, 4, 8, 16, 24 or 32)");
            palette_start_ = 14 + std::uint64_t{header_size_};
            read_compression();
        }
        if (offset_ < palette_start_ || offset_ > b_.size())
            fail("pixel data offset " + std::to_string(offset_) + " lies outside the file's pixel area (the " +
                 "headers end at " + std::to_string(palette_start_) + ", the file has " + std::to_string(b_.size()) +
                 " bytes)");
    }

    void read_compression() {
        switch (compression_) {
        case kBiRgb:
            if (bpp_ == 16) set_masks(0x7C00, 0x03E0, 0x001F);
            if (bpp_ == 32) set_masks(0x00FF0000, 0x0000FF00, 0x000000FF);
            return;
        case kBiRle8:
        case kBiRle4: {
            const std::uint16_t want = compression_ == kBiRle8 ? 8 : 4;
            if (bpp_ != want)
                fail(compression_name(compression_) + " compression needs " + std::to_string(want) +
                     " bits per pixel, not " + std::to_string(bpp_));
            if (height_ < 0) fail("a top-down image (negative height) cannot be RLE compressed");
            return;
        }
        case kBiBitfields:
        case kBiAlphaBitfields: {
            if (bpp_ != 16 && bpp_ != 32)
                fail(compression_name(compression_) + " needs 16 or 32 bits per pixel, not " + std::to_string(bpp_));
            const std::size_t at = 54; // masks inside a 52-byte or longer header, or just after a 40-byte one
            if (header_size_ == 40) {
                const std::uint64_t count = compression_ == kBiAlphaBitfields ? 16 : 12;
                need(palette_start_ + count, "colour masks");
                palette_start_ += count;
            }
            set_masks(get32(b_, at), get32(b_, at + 4), get32(b_, at + 8));
            check_masks();
            return;
        }
        case 4:
        case 5: fail(compression_name(compression_) + " compression is not supported");
        default: fail("unknown compression method " + std::to_string(compression_));
        }
    }

    void set_masks(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        red_ = Channel(r);
        green_ = Channel(g);
        blue_ = Channel(b);
    }

    void check_masks() const {
        const std::uint32_t limit = bpp_ == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        const Channel* chans[] = {&red_, &green_, &blue_};
        const char* names[] = {"red", "green", "blue"};
        for (int i = 0; i < 3; ++i) {
            const Channel& c = *chans[i];
            if (c.mask == 0) fail(std::string("bad bit-field masks: the ") + names[i] + " mask is 0");
            if ((c.mask & ~limit) != 0 || !c.contiguous())
                fail(std::string("bad bit-field masks: the ") + names[i] + " mask " + hex(c.mask) +
                     " is not one run of bits within " + std::to_string(bpp_) + " bits");
        }
        if ((red_.mask & green_.mask) != 0 || (red_.mask & blue_.mask) != 0 || (green_.mask & blue_.mask) != 0)
            fail("bad bit-field masks: " + hex(red_.mask) + ", " + hex(green_.mask) + " and " + hex(blue_.mask) +
                 " overlap");
    }

    void check_size() {
        if (width_ <= 0 || height_ == 0)
            fail("image size " + std::to_string(width_) + " x " + std::to_string(height_) + " is not valid");
        top_down_ = height_ < 0;
        rows_ = top_down_ ? -std::int64_t{height_} : std::int64_t{height_};
        const std::int64_t w = width_;
        if (w > kMaxSide || rows_ > kMaxSide || w * rows_ > kMaxPixels)
            fail("image size " + std::to_string(w) + " x " + std::to_string(rows_) +
                 " is larger than supported (each side at most " + std::to_string(kMaxSide) + ", at most " +
                 std::to_string(kMaxPixels) + " pixels in all)");
    }

    void read_palette() {
        palette_.fill(kBlack);
        if (bpp_ > 8) return;
        const std::uint64_t max_entries = std::uint64_t{1} << bpp_;
        if (colours_used_ > max_entries)
            fail("colour table of " + std::to_string(colours_used_) + " entries is larger than " +
                 std::to_string(max_entries) + ", the most " + std::to_string(bpp_) + " bits can index");
        const std::uint64_t entry = core_ ? 3 : 4;
        std::uint64_t count = colours_used_ != 0 ? colours_used_ : max_entries;
        const std::uint64_t room = (offset_ - palette_start_) / entry;
        if (count > room) {
            if (colours_used_ != 0)
                fail("colour table of " + std::to_string(count) + " entries does not fit before the pixel data at " +
                     std::to_string(offset_));
            count = room;
        }
        // count <= 2^bpp <= 256, and every entry lies before the pixel data offset, inside the file:
        // both fit a 32-bit size_t.
        const auto entries = static_cast<std::size_t>(count);
        const auto first = static_cast<std::size_t>(palette_start_);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t p = first + i * static_cast<std::size_t>(entry);
            palette_[i] = Rgb{b_[p + 2], b_[p + 1], b_[p]};
        }
    }

    int dest_row(std::int64_t file_row) const { return static_cast<int>(top_down_ ? file_row : rows_ - 1 - file_row); }

    Bitmap decode_plain() {
        const std::int64_t w = width_;
        const std::int64_t row_bytes = (w * bpp_ + 7) / 8;
        const std::int64_t stride = (w * bpp_ + 31) / 32 * 4;
        const std::int64_t end = std::int64_t{offset_} + stride * (rows_ - 1) + row_bytes;
        if (static_cast<std::uint64_t>(end) > b_.size())
            fail("truncated: the pixel data needs " + std::to_string(end - std::int64_t{offset_}) +
                 " bytes from offset " + std::to_string(offset_) + ", the file has " +
                 std::to_string(b_.size() - offset_));
        Bitmap bm(width_, static_cast<int>(rows_));
        const auto n = static_cast<std::size_t>(w);
        for (std::int64_t fr = 0; fr < rows_; ++fr) {
            const std::uint8_t* src = b_.data() + offset_ + fr * stride;
            std::uint8_t* dst = bm.row(dest_row(fr));
            for (std::size_t x = 0; x < n; ++x, dst += 3) {
                Rgb c;
                switch (bpp_) {
                case 1: c = palette_[(std::size_t{src[x / 8]} >> (7 - x % 8)) & 1u]; break;
                case 4: c = palette_[(std::size_t{src[x / 2]} >> (x % 2 ? 0 : 4)) & 0xFu]; break;
                case 8: c = palette_[src[x]]; break;
                case 16: c = from_bits(std::uint32_t{src[2 * x]} | std::uint32_t{src[2 * x + 1]} << 8); break;
                case 24: c = Rgb{src[3 * x + 2], src[3 * x + 1], src[3 * x]}; break;
                default: {
                    const std::uint8_t* q = src + 4 * x;
                    c = from_bits(std::uint32_t{q[0]} | std::uint32_t{q[1]} << 8 | std::uint32_t{q[2]} << 16 |
                                  std::uint32_t{q[3]} << 24);
                }
                }
                dst[0] = c.b;
                dst[1] = c.g;
                dst[2] = c.r;
            }
        }
        return bm;
    }

    Rgb from_bits(std::uint32_t pixel) const {
        return Rgb{red_.expand(pixel), green_.expand(pixel), blue_.expand(pixel)};
    }

    Bitmap decode_rle() {
        const std::uint64_t size = b_.size() - offset_;
        const std::int64_t w = width_;
        if (w * rows_ > kRlePixelsPerByte * static_cast<std::int64_t>(size) + kRleFreePixels)
            fail("image size " + std::to_string(w) + " x " + std::to_string(rows_) + " is too large for its " +
                 std::to_string(size) + " bytes of RLE data");
        const bool four = compression_ == kBiRle4;
        Bitmap bm(width_, static_cast<int>(rows_));
        bm.fill(palette_[0]);
        std::size_t p = offset_;
        std::int64_t x = 0, y = 0; // y counts file rows, from the bottom
        auto byte = [&]() -> std::uint8_t {
            if (p >= b_.size()) {
                fail("truncated: the RLE data ends at row " + std::to_string(y) + " of " + std::to_string(rows_) +
                     " without an end-of-bitmap code");
            }
            return b_[p++];
        };
        auto put = [&](std::uint8_t index) { // clipped at the end of the row
            if (x < w) bm.set_pixel(static_cast<int>(x), dest_row(y), palette_[index]);
            ++x;
        };
        auto check_run = [&](std::int64_t count, const char* what) {
            if (y >= rows_)
                fail(std::string("RLE ") + what + " of " + std::to_string(count) +
                     " pixels lies past the last row of the image");
        };
        for (;;) {
            // Data that stops once every row has been ended needs no end-of-bitmap code.
            if (p >= b_.size() && y >= rows_) break;
            const std::uint8_t count = byte();
            const std::uint8_t value = byte();
            if (count > 0) {
                check_run(count, "run");
                for (int i = 0; i < count; ++i)
                    put(four ? static_cast<std::uint8_t>((i & 1) ? value & 0xF : value >> 4) : value);
                continue;
            }
            if (value == 0) { // end of line
                x = 0;
                y = std::min(y + 1, rows_);
            } else if (value == 1) { // end of bitmap
                break;
            } else if (value == 2) { // delta
                const std::uint8_t dx = byte();
                const std::uint8_t dy = byte();
                if (y + dy > rows_)
                    fail("RLE delta (" + std::to_string(dx) + ", " + std::to_string(dy) + ") from row " +
                         std::to_string(y) + " moves past the last row of the image (" + std::to_string(rows_) +
                         " rows)");
                x += dx;
                y += dy;
            } else { // absolute run
                check_run(value, "absolute run");
                if (four) {
                    std::uint8_t pair = 0;
                    for (int i = 0; i < value; ++i) {
                        if ((i & 1) == 0) pair = byte();
                        put(static_cast<std::uint8_t>((i & 1) ? pair & 0xF : pair >> 4));
                    }
                    if (((value + 1) / 2) % 2 != 0) byte();
                } else {
                    for (int i = 0; i < value; ++i) put(byte());
                    if (value % 2 != 0) byte();
                }
            }
        }
        return bm;
    }

    std::span<const std::uint8_t> b_;
    const std::string& name_;
    std::uint32_t offset_ = 0;
    std::uint32_t header_size_ = 0;
    bool core_ = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint16_t bpp_ = 0;
    std::uint32_t compression_ = kBiRgb;
    std::uint32_t colours_used_ = 0;
    std::uint64_t palette_start_ = 0;
    bool top_down_ = false;
    std::int64_t rows_ = 0;
    Channel red_{0}, green_{0}, blue_{0};
    std::array<Rgb, 256> palette_{};
};

} // namespace

Bitmap DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& name) { return Decoder(bytes, name).run(); }

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap) {
    const std::size_t stride = (bitmap.stride() + 3) & ~std::size_t{3};
    const std::size_t image = stride * static_cast<std::size_t>(bitmap.height());
    std::vector<std::uint8_t> o;
    o.reserve(54 + image);
    o.push_back('B');
    o.push_back('M');
    put32(o, static_cast<std::uint32_t>(54 + image));
    put32(o, 0);
    put32(o, 54);
    put32(o, 40);
    put32(o, static_cast<std::uint32_t>(bitmap.width()));
    put32(o, static_cast<std::uint32_t>(bitmap.height()));
    put16(o, 1);
    put16(o, 24);
    put32(o, 0);
    put32(o, static_cast<std::uint32_t>(image));
    put32(o, 2835);
    put32(o, 2835);
    put32(o, 0);
    put32(o, 0);
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        const std::uint8_t* r = bitmap.row(y);
        o.insert(o.end(), r, r + bitmap.stride());
        o.insert(o.end(), stride - bitmap.stride(), 0);
    }
    return o;
}

} // namespace kelvane
