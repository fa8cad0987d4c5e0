#pragma once
// A 24-bit bitmap and the block transfers the game draws with.
//
// Pixels are stored top-down, three bytes each in blue, green, red order, rows packed with no
// padding (stride = 3 * width). Every transfer clips against both the source and the destination
// bitmap, negative coordinates included, and never touches memory outside either. The transfers'
// inner loops are chosen at run time for the processor (BlitIsa, below).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvane {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

// A block of pixels: columns [x, x + w), rows [y, y + h). Empty when w or h is not positive.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const noexcept { return w <= 0 || h <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Whether two blocks share at least one pixel (worked in 64 bits: no int edge overflows).
inline bool Touching(const Rect& a, const Rect& b) noexcept {
    return std::int64_t{a.x} < std::int64_t{b.x} + b.w && std::int64_t{b.x} < std::int64_t{a.x} + a.w &&
           std::int64_t{a.y} < std::int64_t{b.y} + b.h && std::int64_t{b.y} < std::int64_t{a.y} + a.h;
}

// Raster operations of a block transfer: how a source pixel S combines with a destination pixel D.
enum class Rop {
    Copy,   // D := S
    Erase,  // D := S AND (NOT D)
    Invert, // D := S XOR D
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height); // every pixel black

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool empty() const noexcept { return width_ == 0 || height_ == 0; }
    std::size_t stride() const noexcept { return static_cast<std::size_t>(width_) * 3; }

    // Changes the size; every pixel becomes black. Negative sizes are taken as 0.
    void resize(int width, int height);

    std::uint8_t* row(int y) noexcept { return data_.data() + static_cast<std::size_t>(y) * stride(); }
    const std::uint8_t* row(int y) const noexcept { return data_.data() + static_cast<std::size_t>(y) * stride(); }
    std::uint8_t* data() noexcept { return data_.data(); }
    const std::uint8_t* data() const noexcept { return data_.data(); }
    std::size_t size_bytes() const noexcept { return data_.size(); }

    // Unchecked pixel access; (x, y) must lie inside.
    Rgb pixel(int x, int y) const noexcept {
        const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
        return Rgb{p[2], p[1], p[0]};
    }
    void set_pixel(int x, int y, Rgb c) noexcept {
        std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }

    // Fills the rectangle [x, x+w) x [y, y+h), clipped to the bitmap.
    void fill(int x, int y, int w, int h, Rgb c) noexcept;
    void fill(Rgb c) noexcept { fill(0, 0, width_, height_, c); }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> data_;
};

// Which way a block faces: as it stands in its source, or mirrored left to right. Sheets hold
// their frames facing right; a sprite facing left is drawn mirrored.
enum class Facing : std::uint8_t { Right = 0, Left = 1 };

// Transfers the w x h block of src at (sx, sy) onto dst at (dx, dy). Facing left, the block is
// mirrored left to right: the destination's first written column is dx + w and the block fills
// leftward, source column sx + i landing in destination column dx + w - i, so that the block
// covers columns dx + 1 to dx + w.
void Blit(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, Rop rop,
          Facing facing = Facing::Right) noexcept;

// A masked block in one pass: the same pixels as Blit of the mask with Rop::Erase followed by
// Blit of the image with Rop::Invert, that is D := image XOR (mask AND NOT D). Mask and image
// must have the same size; if they do not, this falls back to the two transfers.
void BlitMasked(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap& mask, const Bitmap& image, int sx, int sy,
                Facing facing) noexcept;

// The instruction sets the transfers have inner loops for. Every one gives the same pixels. The
// executable runs on any x86-64 (or other) processor: the first transfer asks the processor and
// the operating system what they support and takes the fastest set they do.
enum class BlitIsa {
    Portable, // plain C++ for the target's baseline (SSE2 on x86-64)
    Avx2,     // x86-64 with AVX2: 32-byte vector moves and byte shuffles
    Avx512,   // x86-64 with AVX-512F: the copy in 64-byte moves, the rest as Avx2
};

// Whether this build has `isa` and this machine runs it.
bool BlitIsaSupported(BlitIsa isa) noexcept;

// The set the transfers use now.
BlitIsa ActiveBlitIsa() noexcept;

// Makes the transfers use `isa` from now on, if supported; otherwise returns false and changes
// nothing. For tests and benchmarks that compare the sets; not to be called while another thread
// is drawing.
bool UseBlitIsa(BlitIsa isa) noexcept;

} // namespace kelvane
