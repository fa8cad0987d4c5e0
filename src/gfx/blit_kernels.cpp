// The portable kernels: plain loops the compiler vectorizes for whatever the target's baseline is
// (SSE2 on x86-64, scalar code on wasm32).
#include <cstring>

#include "gfx/blit_kernels.hpp"

namespace kelvane::blit {
namespace {

// The raster operations of one source, a byte at a time. op_rows is instantiated once per
// operation, so its inner loop holds no branch and the compiler can vectorize it.
struct EraseOp {
    static std::uint8_t apply(std::uint8_t s, std::uint8_t d) noexcept { return static_cast<std::uint8_t>(s & ~d); }
};
struct InvertOp {
    static std::uint8_t apply(std::uint8_t s, std::uint8_t d) noexcept { return static_cast<std::uint8_t>(s ^ d); }
};

void copy_rows(std::uint8_t* d, std::size_t ds, const std::uint8_t* s, const std::uint8_t*, std::size_t ss,
               std::size_t n, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r, d += ds, s += ss) {
        // Fixed-size pieces that the compiler turns into inline vector moves: for rows of a few
        // hundred bytes this beats a library call per row.
        std::size_t k = 0;
        for (; k + 32 <= n; k += 32) std::memcpy(d + k, s + k, 32);
        if (k < n) std::memcpy(d + k, s + k, n - k);
    }
}

template <class Op>
void op_rows(std::uint8_t* d, std::size_t ds, const std::uint8_t* s, const std::uint8_t*, std::size_t ss, std::size_t n,
             std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r, d += ds, s += ss)
        for (std::size_t k = 0; k < n; ++k) d[k] = Op::apply(s[k], d[k]);
}

void masked_rows(std::uint8_t* d, std::size_t ds, const std::uint8_t* m, const std::uint8_t* img, std::size_t ss,
                 std::size_t n, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r, d += ds, m += ss, img += ss)
        for (std::size_t k = 0; k < n; ++k) d[k] = static_cast<std::uint8_t>(img[k] ^ (m[k] & ~d[k]));
}

// Every pixel but the first of a row moves as 4 bytes: the 4th byte read is the first byte of the
// source pixel after it, still inside the run, and the 4th byte written is overwritten by the next
// pixel (or, after a row's last pixel, by the next row or the spare byte).
void gather_reversed(std::uint8_t* out, const std::uint8_t* first, std::size_t ss, std::size_t pixels,
                     std::size_t rows) {
    if (pixels == 0) return;
    for (std::size_t r = 0; r < rows; ++r, first += ss, out += pixels * 3) {
        const std::uint8_t* last = first + (pixels - 1) * 3;
        out[0] = last[0];
        out[1] = last[1];
        out[2] = last[2];
        for (std::size_t k = 1; k < pixels; ++k) std::memcpy(out + k * 3, last - k * 3, 4);
    }
}

constexpr Kernels kPortable{copy_rows, op_rows<EraseOp>, op_rows<InvertOp>, masked_rows, gather_reversed};

} // namespace

const Kernels& PortableKernels() noexcept { return kPortable; }

} // namespace kelvane::blit
