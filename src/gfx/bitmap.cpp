#include "gfx/bitmap.hpp"

#include <algorithm>
#include <atomic>

#include "gfx/blit_kernels.hpp"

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

// Block offset (i, j) takes source pixel (sx + i, sy + j) to destination row dy + j and column
// dx + i, or, mirrored, column dx + w - i. Computed in 64 bits: no int coordinate can overflow.
Span Clip(const Bitmap& dst, long long dx, long long dy, long long w, long long h, const Bitmap& src, long long sx,
          long long sy, bool mirrored) {
    Span s{};
    if (mirrored) {
        const long long base = dx + w;
        s.i0 = std::max({0LL, -sx, base - (dst.width() - 1)});
        s.i1 = std::min({w, src.width() - sx, base + 1});
    } else {
        s.i0 = std::max({0LL, -sx, -dx});
        s.i1 = std::min({w, src.width() - sx, dst.width() - dx});
    }
    s.j0 = std::max({0LL, -sy, -dy});
    s.j1 = std::min({h, src.height() - sy, dst.height() - dy});
    return s;
}

// Mirrored blocks are done in batches of up to kBatch pixels (whole rows where they fit, pieces of
// rows otherwise): first the batch's source pixels are gathered, each row reversed, into a buffer
// (one per source); then the kernel combines the destination rows with the buffer as if it were an
// unmirrored source. Gathering a whole batch before reading it back lets the narrow stores of the
// gather retire before the wide loads of the kernel read them (no store-forwarding stalls).
constexpr std::size_t kBatch = 1024;

// A mirrored block of `rows` rows of n pixels: d is the leftmost destination pixel of its first
// row, p (and p2) the leftmost source pixel of its first row.
void MirroredRows(std::uint8_t* d, std::size_t ds, const std::uint8_t* p, const std::uint8_t* p2, std::size_t ss,
                  std::size_t n, std::size_t rows, blit::RowKernel kernel, blit::GatherKernel gather) noexcept {
    std::uint8_t buf[kBatch * 3 + 1]; // + 1: the gather may write one byte past its last row
    std::uint8_t buf2[kBatch * 3 + 1];
    for (std::size_t k0 = 0; k0 < n; k0 += kBatch) {
        // Destination pixels k0 .. k0 + m - 1 of a row take its source pixels n - 1 - k0 down to
        // n - k0 - m.
        const std::size_t m = std::min(kBatch, n - k0);
        const std::size_t rowsPerBatch = kBatch / m;
        const std::size_t first = (n - k0 - m) * 3;
        for (std::size_t r0 = 0; r0 < rows; r0 += rowsPerBatch) {
            const std::size_t count = std::min(rowsPerBatch, rows - r0);
            gather(buf, p + r0 * ss + first, ss, m, count);
            if (p2 != nullptr) gather(buf2, p2 + r0 * ss + first, ss, m, count);
            kernel(d + r0 * ds + k0 * 3, ds, buf, p2 != nullptr ? buf2 : nullptr, m * 3, m * 3, count);
        }
    }
}

// The one transfer behind Blit, BlitMirrored and BlitMasked: clips the block against dst and src,
// then runs `kernel` over it with src as its source, and src2 (same size as src, or null) as its
// second source.
void Transfer(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, const Bitmap* src2, int sx, int sy,
              bool mirrored, blit::RowKernel kernel, blit::GatherKernel gather) noexcept {
    const Span s = Clip(dst, dx, dy, w, h, src, sx, sy, mirrored);
    if (s.empty()) return;
    const auto n = static_cast<std::size_t>(s.i1 - s.i0); // pixels per row
    const auto rows = static_cast<std::size_t>(s.j1 - s.j0);
    // The leftmost destination column written: block column i0, or mirrored, i1 - 1.
    const long long left = mirrored ? static_cast<long long>(dx) + w - (s.i1 - 1) : dx + s.i0;
    std::uint8_t* d = dst.row(static_cast<int>(dy + s.j0)) + static_cast<std::size_t>(left) * 3;
    const auto from = static_cast<std::size_t>(sx + s.i0) * 3;
    const std::uint8_t* p = src.row(static_cast<int>(sy + s.j0)) + from;
    const std::uint8_t* p2 = src2 != nullptr ? src2->row(static_cast<int>(sy + s.j0)) + from : nullptr;
    if (mirrored) MirroredRows(d, dst.stride(), p, p2, src.stride(), n, rows, kernel, gather);
    else kernel(d, dst.stride(), p, p2, src.stride(), n * 3, rows);
}

// The kernel set in use: the best one the processor runs, unless UseBlitIsa chose another.
std::atomic<const blit::Kernels*> g_kernels{nullptr};

const blit::Kernels* KernelsFor(BlitIsa isa) noexcept {
    switch (isa) {
    case BlitIsa::Portable: return &blit::PortableKernels();
    case BlitIsa::Avx2: return blit::Avx2Kernels();
    case BlitIsa::Avx512: return blit::Avx512Kernels();
    }
    return nullptr;
}

// The sets from the fastest down.
constexpr BlitIsa kIsasFastestFirst[] = {BlitIsa::Avx512, BlitIsa::Avx2, BlitIsa::Portable};

BlitIsa BestBlitIsa() noexcept {
    static const BlitIsa best = [] {
        for (const BlitIsa isa : kIsasFastestFirst)
            if (KernelsFor(isa) != nullptr) return isa;
        return BlitIsa::Portable;
    }();
    return best;
}

const blit::Kernels& Kernels() noexcept {
    const blit::Kernels* k = g_kernels.load(std::memory_order_relaxed);
    if (k == nullptr) {
        k = KernelsFor(BestBlitIsa());
        g_kernels.store(k, std::memory_order_relaxed);
    }
    return *k;
}

blit::RowKernel RopKernel(const blit::Kernels& k, Rop rop) noexcept {
    switch (rop) {
    case Rop::Copy: return k.copy;
    case Rop::Erase: return k.erase;
    case Rop::Invert: return k.invert;
    }
    return k.copy;
}

} // namespace

bool BlitIsaSupported(BlitIsa isa) noexcept { return KernelsFor(isa) != nullptr; }

BlitIsa ActiveBlitIsa() noexcept {
    const blit::Kernels* active = &Kernels();
    for (const BlitIsa isa : kIsasFastestFirst)
        if (KernelsFor(isa) == active) return isa;
    return BlitIsa::Portable;
}

bool UseBlitIsa(BlitIsa isa) noexcept {
    const blit::Kernels* k = KernelsFor(isa);
    if (k == nullptr) return false;
    g_kernels.store(k, std::memory_order_relaxed);
    return true;
}

void Blit(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, Rop rop,
          Facing facing) noexcept {
    if (w <= 0 || h <= 0) return;
    if (&dst == &src) { // the block may overlap itself: read it whole before writing
        const Bitmap copy = src;
        Blit(dst, dx, dy, w, h, copy, sx, sy, rop, facing);
        return;
    }
    const blit::Kernels& k = Kernels();
    Transfer(dst, dx, dy, w, h, src, nullptr, sx, sy, facing == Facing::Left, RopKernel(k, rop), k.gather_reversed);
}

void BlitMasked(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& mask, const Bitmap& image, int sx, int sy,
                Facing facing) noexcept {
    if (w <= 0 || h <= 0) return;
    if (mask.width() != image.width() || mask.height() != image.height() || &dst == &mask || &dst == &image) {
        Blit(dst, dx, dy, w, h, mask, sx, sy, Rop::Erase, facing);
        Blit(dst, dx, dy, w, h, image, sx, sy, Rop::Invert, facing);
        return;
    }
    const blit::Kernels& k = Kernels();
    Transfer(dst, dx, dy, w, h, mask, &image, sx, sy, facing == Facing::Left, k.masked, k.gather_reversed);
}

} // namespace kelvane
