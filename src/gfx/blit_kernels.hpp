#pragma once
// The inner loops of the block transfers, one set per instruction set. bitmap.cpp clips every
// transfer and cuts it into blocks of whole rows; a kernel then combines one such block. Every set
// gives the same bytes; bitmap.cpp picks the fastest set the processor runs (see BlitIsa).
#include <cstddef>
#include <cstdint>

namespace kelvane::blit {

// Combines `rows` rows of `n` bytes each: destination rows start `ds` bytes apart from d, source
// rows `ss` bytes apart from s (and, for the masked kernel, from s2: mask and image rows share a
// layout). The destination never overlaps a source.
using RowKernel = void (*)(std::uint8_t* d, std::size_t ds, const std::uint8_t* s, const std::uint8_t* s2,
                           std::size_t ss, std::size_t n, std::size_t rows);

// Copies `rows` runs of `pixels` pixels, each run reversed: out pixel k of a row is source pixel
// pixels - 1 - k of that row. Source runs start at `first`, `ss` bytes apart; out rows are packed
// (pixels * 3 bytes apart) and the buffer has one spare byte after the last row, which a kernel may
// overwrite. Nothing outside the source runs is read.
using GatherKernel = void (*)(std::uint8_t* out, const std::uint8_t* first, std::size_t ss, std::size_t pixels,
                              std::size_t rows);

struct Kernels {
    RowKernel copy;   // D := S
    RowKernel erase;  // D := S AND NOT D
    RowKernel invert; // D := S XOR D
    RowKernel masked; // D := S2 XOR (S AND NOT D): S the mask, S2 the image
    GatherKernel gather_reversed;
};

// Plain C++, for every target: the compiler vectorizes it for the baseline instruction set.
const Kernels& PortableKernels() noexcept;

// 32-byte vector moves and byte shuffles, for x86-64 processors with AVX2. Null when this build
// has no such kernels (not x86-64, or a compiler without the needed intrinsics) or when the
// processor or the operating system cannot run them.
const Kernels* Avx2Kernels() noexcept;

// The AVX2 set with the copy in 64-byte moves, for x86-64 processors with AVX-512F. Null like
// Avx2Kernels when the build, the processor or the operating system lacks it.
const Kernels* Avx512Kernels() noexcept;

} // namespace kelvane::blit
