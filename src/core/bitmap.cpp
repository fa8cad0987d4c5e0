#include "bitmap.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kelvane {

Bitmap::Bitmap(int width, int height) { resize(width, height); }

void Bitmap::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    data_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 0);
}

void Bitmap::fill(int x, int y, int w, int h, Rgb c) noexcept {
    const long long x0 = std::max<long long>(x, 0);
    const long long y0 = std::max<long long>(y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(x) + w, width_);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + h, height_);
    if (x0 >= x1 || y0 >= y1) return;
    for (long long yy = y0; yy < y1; ++yy) {
        std::uint8_t* p = row(static_cast<int>(yy)) + x0 * 3;
        for (long long xx = x0; xx < x1; ++xx, p += 3) {
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
}

namespace {

// The rectangle of block offsets (i, j), 0 <= i < w and 0 <= j < h, that both bitmaps hold.
struct Span {
    long long i0, i1, j0, j1;
    bool empty() const { return i0 >= i1 || j0 >= j1; }
};

// Rows: source row sy + j, destination row dy + j.
void clip_rows(Span& s, long long h, long long sy, long long dy, long long src_h, long long dst_h) {
    s.j0 = std::max({0LL, -sy, -dy});
    s.j1 = std::min({h, src_h - sy, dst_h - dy});
}

// The raster operations, one byte at a time. Each transfer picks its operation once, outside its
// loops, so the inner loops hold no branch and the compiler can vectorize them.
struct CopyOp {
    static std::uint8_t apply(std::uint8_t s, std::uint8_t) noexcept { return s; }
};
struct EraseOp {
    static std::uint8_t apply(std::uint8_t s, std::uint8_t d) noexcept { return static_cast<std::uint8_t>(s & ~d); }
};
struct InvertOp {
    static std::uint8_t apply(std::uint8_t s, std::uint8_t d) noexcept { return static_cast<std::uint8_t>(s ^ d); }
};

template <class F>
void with_op(Rop rop, F f) {
    switch (rop) {
    case Rop::Copy: f(CopyOp{}); break;
    case Rop::Erase: f(EraseOp{}); break;
    case Rop::Invert: f(InvertOp{}); break;
    }
}

// Each row of the block is one contiguous run of bytes in both bitmaps (which are distinct).
template <class Op>
void plain_rows(Bitmap& dst, long long dx, long long dy, const Bitmap& src, long long sx, long long sy,
                const Span& s) {
    const std::size_t n = static_cast<std::size_t>(s.i1 - s.i0) * 3;
    for (long long j = s.j0; j < s.j1; ++j) {
        std::uint8_t* d = dst.row(static_cast<int>(dy + j)) + (dx + s.i0) * 3;
        const std::uint8_t* p = src.row(static_cast<int>(sy + j)) + (sx + s.i0) * 3;
        if constexpr (std::is_same_v<Op, CopyOp>) {
            // Fixed-size pieces that the compiler turns into inline vector moves: for rows of a
            // few hundred bytes this beats a library call per row.
            std::size_t k = 0;
            for (; k + 32 <= n; k += 32) std::memcpy(d + k, p + k, 32);
            if (k < n) std::memcpy(d + k, p + k, n - k);
        } else {
            for (std::size_t k = 0; k < n; ++k) d[k] = Op::apply(p[k], d[k]);
        }
    }
}

// Mirrored: block column i goes to destination column base - i. The block is done in batches of
// up to kBatch pixels (whole rows where they fit, pieces of rows otherwise): first the batch's
// source pixels are gathered, each row in reverse order, into a buffer; then each destination run
// is combined with its reversed row byte by byte, a loop the compiler vectorizes. Gathering a
// whole batch before reading it back lets the small stores of the first step retire before the
// wide loads of the second. (A bitmap drawn mirrored onto itself is read, batch by batch, before
// it is written.)
constexpr std::size_t kBatch = 1024;

// Copies the n pixels that end with the pixel at `last` into out, last pixel first. Every pixel
// but the first moves as 4 bytes: the 4th byte read is the first byte
// of the source pixel after it, still inside the run, and the 4th byte written is overwritten by
// the next pixel; out needs one spare byte after its n pixels.
inline void gather_reversed(std::uint8_t* out, const std::uint8_t* last, std::size_t n) noexcept {
    if (n == 0) return;
    out[0] = last[0];
    out[1] = last[1];
    out[2] = last[2];
    for (std::size_t k = 1; k < n; ++k) std::memcpy(out + k * 3, last - k * 3, 4);
}

template <class Op>
void mirrored_rows(Bitmap& dst, long long base, long long dy, const Bitmap& src, long long sx, long long sy,
                   const Span& s) {
    const std::size_t n = static_cast<std::size_t>(s.i1 - s.i0);
    std::uint8_t reversed[kBatch * 3 + 1]; // + 1: the last 4-byte move spills one byte
    for (std::size_t k0 = 0; k0 < n; k0 += kBatch) {
        // Destination pixels k0 .. k0 + m - 1 of a row take its source pixels n - 1 - k0 down to
        // n - k0 - m.
        const std::size_t m = std::min(kBatch, n - k0);
        const long long rowsPerBatch = static_cast<long long>(kBatch / m);
        for (long long j0 = s.j0; j0 < s.j1; j0 += rowsPerBatch) {
            const long long j1 = std::min(s.j1, j0 + rowsPerBatch);
            std::uint8_t* buf = reversed;
            for (long long j = j0; j < j1; ++j, buf += m * 3) {
                gather_reversed(buf, src.row(static_cast<int>(sy + j)) + (sx + s.i0) * 3 + (n - k0 - 1) * 3, m);
            }
            buf = reversed;
            for (long long j = j0; j < j1; ++j, buf += m * 3) {
                std::uint8_t* e = dst.row(static_cast<int>(dy + j)) + (base - (s.i1 - 1)) * 3 + k0 * 3;
                for (std::size_t k = 0; k < m * 3; ++k) e[k] = Op::apply(buf[k], e[k]);
            }
        }
    }
}

// The masked transfer's combine: image XOR (mask AND NOT destination), over n bytes.
inline void combine_masked(std::uint8_t* d, const std::uint8_t* m, const std::uint8_t* img, std::size_t n) noexcept {
    for (std::size_t k = 0; k < n; ++k) d[k] = static_cast<std::uint8_t>(img[k] ^ (m[k] & ~d[k]));
}

} // namespace

void Blit(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, Rop rop) noexcept {
    if (w <= 0 || h <= 0) return;
    if (&dst == &src) { // the block may overlap itself: read it whole before writing
        const Bitmap copy = src;
        Blit(dst, dx, dy, w, h, copy, sx, sy, rop);
        return;
    }
    Span s{};
    // Columns: source column sx + i, destination column dx + i.
    s.i0 = std::max({0LL, -static_cast<long long>(sx), -static_cast<long long>(dx)});
    s.i1 = std::min({static_cast<long long>(w), static_cast<long long>(src.width()) - sx,
                     static_cast<long long>(dst.width()) - dx});
    clip_rows(s, h, sy, dy, src.height(), dst.height());
    if (s.empty()) return;
    with_op(rop, [&](auto op) { plain_rows<decltype(op)>(dst, dx, dy, src, sx, sy, s); });
}

void BlitMirrored(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy,
                  Rop rop) noexcept {
    if (w <= 0 || h <= 0) return;
    if (&dst == &src) { // the block may overlap itself: read it whole before writing
        const Bitmap copy = src;
        BlitMirrored(dst, dx, dy, w, h, copy, sx, sy, rop);
        return;
    }
    // Source column sx + i lands in destination column dx + w - i.
    const long long base = static_cast<long long>(dx) + w;
    Span s{};
    s.i0 = std::max({0LL, -static_cast<long long>(sx), base - (dst.width() - 1)});
    s.i1 = std::min({static_cast<long long>(w), static_cast<long long>(src.width()) - sx, base + 1});
    clip_rows(s, h, sy, dy, src.height(), dst.height());
    if (s.empty()) return;
    with_op(rop, [&](auto op) { mirrored_rows<decltype(op)>(dst, base, dy, src, sx, sy, s); });
}

void BlitMasked(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& mask, const Bitmap& image, int sx, int sy,
                bool mirrored) noexcept {
    if (w <= 0 || h <= 0) return;
    if (mask.width() != image.width() || mask.height() != image.height() || &dst == &mask || &dst == &image) {
        if (mirrored) {
            BlitMirrored(dst, dx, dy, w, h, mask, sx, sy, Rop::Erase);
            BlitMirrored(dst, dx, dy, w, h, image, sx, sy, Rop::Invert);
        } else {
            Blit(dst, dx, dy, w, h, mask, sx, sy, Rop::Erase);
            Blit(dst, dx, dy, w, h, image, sx, sy, Rop::Invert);
        }
        return;
    }
    Span s{};
    if (!mirrored) {
        s.i0 = std::max({0LL, -static_cast<long long>(sx), -static_cast<long long>(dx)});
        s.i1 = std::min({static_cast<long long>(w), static_cast<long long>(image.width()) - sx,
                         static_cast<long long>(dst.width()) - dx});
        clip_rows(s, h, sy, dy, image.height(), dst.height());
        if (s.empty()) return;
        const std::size_t n = static_cast<std::size_t>(s.i1 - s.i0) * 3;
        for (long long j = s.j0; j < s.j1; ++j) {
            const std::size_t src = static_cast<std::size_t>((sx + s.i0) * 3);
            combine_masked(dst.row(static_cast<int>(dy + j)) + (dx + s.i0) * 3,
                           mask.row(static_cast<int>(sy + j)) + src, image.row(static_cast<int>(sy + j)) + src, n);
        }
        return;
    }
    // Source column sx + i lands in destination column dx + w - i.
    const long long base = static_cast<long long>(dx) + w;
    s.i0 = std::max({0LL, -static_cast<long long>(sx), base - (dst.width() - 1)});
    s.i1 = std::min({static_cast<long long>(w), static_cast<long long>(image.width()) - sx, base + 1});
    clip_rows(s, h, sy, dy, image.height(), dst.height());
    if (s.empty()) return;
    // In batches of up to kBatch pixels, as mirrored_rows does: whole rows where they fit, pieces
    // of rows otherwise. A batch's mask and image pixels are gathered reversed first, then each
    // destination run is combined with them.
    std::uint8_t m[kBatch * 3 + 1];
    std::uint8_t img[kBatch * 3 + 1];
    const std::size_t n = static_cast<std::size_t>(s.i1 - s.i0);
    const std::size_t lastCol = static_cast<std::size_t>(sx + s.i1 - 1) * 3;
    for (std::size_t k0 = 0; k0 < n; k0 += kBatch) {
        const std::size_t count = std::min(kBatch, n - k0);
        const long long rowsPerBatch = static_cast<long long>(kBatch / count);
        for (long long j0 = s.j0; j0 < s.j1; j0 += rowsPerBatch) {
            const long long j1 = std::min(s.j1, j0 + rowsPerBatch);
            std::size_t at = 0;
            for (long long j = j0; j < j1; ++j, at += count * 3) {
                gather_reversed(m + at, mask.row(static_cast<int>(sy + j)) + lastCol - k0 * 3, count);
                gather_reversed(img + at, image.row(static_cast<int>(sy + j)) + lastCol - k0 * 3, count);
            }
            at = 0;
            for (long long j = j0; j < j1; ++j, at += count * 3) {
                std::uint8_t* d = dst.row(static_cast<int>(dy + j)) + (base - (s.i1 - 1)) * 3 + k0 * 3;
                combine_masked(d, m + at, img + at, count * 3);
            }
        }
    }
}

} // namespace kelvane
