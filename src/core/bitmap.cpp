#include "bitmap.hpp"

#include <algorithm>
#include <cstring>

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

template <class Op>
void run_rows(Bitmap& dst, long long dx, long long dy, const Bitmap& src, long long sx, long long sy,
              const Span& s, Op op) {
    const std::size_t n = static_cast<std::size_t>(s.i1 - s.i0) * 3;
    for (long long j = s.j0; j < s.j1; ++j) {
        std::uint8_t* d = dst.row(static_cast<int>(dy + j)) + (dx + s.i0) * 3;
        const std::uint8_t* p = src.row(static_cast<int>(sy + j)) + (sx + s.i0) * 3;
        op(d, p, n);
    }
}

} // namespace

void Blit(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, Rop rop) noexcept {
    if (w <= 0 || h <= 0) return;
    Span s{};
    // Columns: source column sx + i, destination column dx + i.
    s.i0 = std::max({0LL, -static_cast<long long>(sx), -static_cast<long long>(dx)});
    s.i1 = std::min({static_cast<long long>(w), static_cast<long long>(src.width()) - sx,
                     static_cast<long long>(dst.width()) - dx});
    clip_rows(s, h, sy, dy, src.height(), dst.height());
    if (s.empty()) return;
    switch (rop) {
    case Rop::Copy:
        run_rows(dst, dx, dy, src, sx, sy, s,
                 [](std::uint8_t* d, const std::uint8_t* p, std::size_t n) { std::memmove(d, p, n); });
        break;
    case Rop::Erase:
        run_rows(dst, dx, dy, src, sx, sy, s, [](std::uint8_t* d, const std::uint8_t* p, std::size_t n) {
            for (std::size_t k = 0; k < n; ++k) d[k] = static_cast<std::uint8_t>(p[k] & ~d[k]);
        });
        break;
    case Rop::Invert:
        run_rows(dst, dx, dy, src, sx, sy, s, [](std::uint8_t* d, const std::uint8_t* p, std::size_t n) {
            for (std::size_t k = 0; k < n; ++k) d[k] = static_cast<std::uint8_t>(p[k] ^ d[k]);
        });
        break;
    }
}

void BlitMirrored(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy,
                  Rop rop) noexcept {
    if (w <= 0 || h <= 0) return;
    // Source column sx + i lands in destination column dx + w - i.
    const long long base = static_cast<long long>(dx) + w;
    Span s{};
    s.i0 = std::max({0LL, -static_cast<long long>(sx), base - (dst.width() - 1)});
    s.i1 = std::min({static_cast<long long>(w), static_cast<long long>(src.width()) - sx, base + 1});
    clip_rows(s, h, sy, dy, src.height(), dst.height());
    if (s.empty()) return;
    for (long long j = s.j0; j < s.j1; ++j) {
        const std::uint8_t* p = src.row(static_cast<int>(sy + j)) + (sx + s.i0) * 3;
        std::uint8_t* d = dst.row(static_cast<int>(dy + j)) + (base - s.i0) * 3;
        for (long long i = s.i0; i < s.i1; ++i, p += 3, d -= 3) {
            for (int k = 0; k < 3; ++k) {
                switch (rop) {
                case Rop::Copy: d[k] = p[k]; break;
                case Rop::Erase: d[k] = static_cast<std::uint8_t>(p[k] & ~d[k]); break;
                case Rop::Invert: d[k] = static_cast<std::uint8_t>(p[k] ^ d[k]); break;
                }
            }
        }
    }
}

} // namespace kelvane
