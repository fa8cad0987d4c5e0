// The x86-64 kernels: AVX2, and AVX-512 for the copy. They are compiled for their instruction set
// function by function (a target attribute with GCC and Clang; MSVC accepts the intrinsics
// anywhere), the rest of the executable for the baseline x86-64, and Avx2Kernels() and
// Avx512Kernels() hand them out only after CPUID and XGETBV say that the processor has the
// instructions and the operating system saves the registers they use. No ifunc or target_clones:
// this has to work on Windows (PE) too. Elsewhere (wasm32, other processors) there are none.
#include "gfx/blit_kernels.hpp"

#if defined(__x86_64__) || defined(_M_X64)
#if defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#define KELVANE_AVX2
#define KELVANE_AVX512
#define KELVANE_HAS_AVX2_KERNELS 1
#elif defined(__GNUC__) || defined(__clang__)
#include <cpuid.h>
#include <immintrin.h>
#define KELVANE_AVX2 __attribute__((target("avx2")))
#define KELVANE_AVX512 __attribute__((target("avx512f")))
#define KELVANE_HAS_AVX2_KERNELS 1
#endif
#endif

#if defined(KELVANE_HAS_AVX2_KERNELS)

#include <cstring>

namespace kelvane::blit {
namespace {

// What the processor and the operating system let the kernels use.
struct X86Features {
    bool avx2 = false;
    bool avx512f = false;
};

// CPUID.1:ECX.OSXSAVE and .AVX with the operating system saving the SSE and AVX state (XCR0 bits 1
// and 2) and CPUID.7.0:EBX.AVX2 for AVX2; for AVX-512F also CPUID.7.0:EBX.AVX512F and the
// opmask and all 512-bit register state saved (XCR0 bits 5 to 7).
X86Features ReadX86Features() noexcept {
    constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5, kAvx512f = 1u << 16;
    constexpr unsigned kXcr0Avx = 0x6u, kXcr0Avx512 = 0xE0u;
    unsigned ecx1 = 0, ebx7 = 0, xcr0 = 0;
#if defined(_MSC_VER) && !defined(__clang__)
    int r[4];
    __cpuid(r, 0);
    if (r[0] < 7) return {};
    __cpuid(r, 1);
    ecx1 = static_cast<unsigned>(r[2]);
    if ((ecx1 & (kOsxsave | kAvx)) != (kOsxsave | kAvx)) return {};
    xcr0 = static_cast<unsigned>(_xgetbv(0));
    __cpuidex(r, 7, 0);
    ebx7 = static_cast<unsigned>(r[1]);
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return {};
    __cpuid(1, a, b, c, d);
    ecx1 = c;
    if ((ecx1 & (kOsxsave | kAvx)) != (kOsxsave | kAvx)) return {};
    unsigned xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    __cpuid_count(7, 0, a, b, c, d);
    ebx7 = b;
#endif
    X86Features f;
    f.avx2 = (xcr0 & kXcr0Avx) == kXcr0Avx && (ebx7 & kAvx2) != 0;
    f.avx512f = f.avx2 && (xcr0 & kXcr0Avx512) == kXcr0Avx512 && (ebx7 & kAvx512f) != 0;
    return f;
}

const X86Features& Features() noexcept {
    static const X86Features features = ReadX86Features();
    return features;
}

KELVANE_AVX2 inline __m256i Load(const std::uint8_t* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KELVANE_AVX2 inline void Store(std::uint8_t* p, __m256i v) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// A row shorter than 64 bytes: two moves of the widest size that fits, the second overlapping the
// first (both loaded before either is stored), so no row takes a library call.
KELVANE_AVX2 inline void CopyShort(std::uint8_t* d, const std::uint8_t* s, std::size_t n) noexcept {
    if (n >= 32) {
        const __m256i a = Load(s), b = Load(s + n - 32);
        Store(d, a);
        Store(d + n - 32, b);
    } else if (n >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), b);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else {
        for (std::size_t k = 0; k < n; ++k) d[k] = s[k];
    }
}

KELVANE_AVX2 void CopyRows(std::uint8_t* d, std::size_t ds, const std::uint8_t* s, const std::uint8_t*, std::size_t ss,
                           std::size_t n, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r, d += ds, s += ss) {
        if (n < 32) {
            CopyShort(d, s, n);
            continue;
        }
        std::size_t k = 0;
        for (; k + 32 <= n; k += 32) Store(d + k, Load(s + k));
        if (k < n) Store(d + n - 32, Load(s + n - 32)); // the last 32 bytes, overlapping
    }
}

// The copy in 64-byte moves: on some processors (the AMD build host's, for one) the only loop that
// keeps up with the library's memcpy.
KELVANE_AVX512 void CopyRows512(std::uint8_t* d, std::size_t ds, const std::uint8_t* s, const std::uint8_t*,
                                std::size_t ss, std::size_t n, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r, d += ds, s += ss) {
        if (n < 64) {
            CopyShort(d, s, n);
            continue;
        }
        std::size_t k = 0;
        for (; k + 64 <= n; k += 64) _mm512_storeu_si512(d + k, _mm512_loadu_si512(s + k));
        if (k < n) _mm512_storeu_si512(d + n - 64, _mm512_loadu_si512(s + n - 64)); // the last 64, overlapping
    }
}

// The operations that read the destination, as 32-byte vectors and as single bytes.
struct Erase {
    static constexpr bool kTwoSources = false;
    KELVANE_AVX2 static __m256i Vec(__m256i s, __m256i, __m256i d) noexcept { return _mm256_andnot_si256(d, s); }
    KELVANE_AVX2 static __m128i Vec(__m128i s, __m128i, __m128i d) noexcept { return _mm_andnot_si128(d, s); }
    static std::uint64_t Word(std::uint64_t s, std::uint64_t, std::uint64_t d) noexcept { return s & ~d; }
    static std::uint8_t Byte(std::uint8_t s, std::uint8_t, std::uint8_t d) noexcept {
        return static_cast<std::uint8_t>(s & ~d);
    }
};
struct Invert {
    static constexpr bool kTwoSources = false;
    KELVANE_AVX2 static __m256i Vec(__m256i s, __m256i, __m256i d) noexcept { return _mm256_xor_si256(s, d); }
    KELVANE_AVX2 static __m128i Vec(__m128i s, __m128i, __m128i d) noexcept { return _mm_xor_si128(s, d); }
    static std::uint64_t Word(std::uint64_t s, std::uint64_t, std::uint64_t d) noexcept { return s ^ d; }
    static std::uint8_t Byte(std::uint8_t s, std::uint8_t, std::uint8_t d) noexcept {
        return static_cast<std::uint8_t>(s ^ d);
    }
};
struct Masked { // s the mask, s2 the image
    static constexpr bool kTwoSources = true;
    KELVANE_AVX2 static __m256i Vec(__m256i m, __m256i img, __m256i d) noexcept {
        return _mm256_xor_si256(img, _mm256_andnot_si256(d, m));
    }
    KELVANE_AVX2 static __m128i Vec(__m128i m, __m128i img, __m128i d) noexcept {
        return _mm_xor_si128(img, _mm_andnot_si128(d, m));
    }
    static std::uint64_t Word(std::uint64_t m, std::uint64_t img, std::uint64_t d) noexcept { return img ^ (m & ~d); }
    static std::uint8_t Byte(std::uint8_t m, std::uint8_t img, std::uint8_t d) noexcept {
        return static_cast<std::uint8_t>(img ^ (m & ~d));
    }
};

template <class Op>
KELVANE_AVX2 inline __m256i Apply(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* s2,
                                  std::size_t k) noexcept {
    if constexpr (Op::kTwoSources) return Op::Vec(Load(s + k), Load(s2 + k), Load(d + k));
    else return Op::Vec(Load(s + k), _mm256_setzero_si256(), Load(d + k));
}

template <class Op>
KELVANE_AVX2 inline __m128i Apply16(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* s2,
                                    std::size_t k) noexcept {
    const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    return Op::Vec(load(s + k), Op::kTwoSources ? load(s2 + k) : _mm_setzero_si128(), load(d + k));
}

template <class Op>
inline std::uint64_t Apply8(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* s2, std::size_t k) noexcept {
    std::uint64_t a = 0, b = 0, c = 0;
    std::memcpy(&a, s + k, 8);
    if constexpr (Op::kTwoSources) std::memcpy(&b, s2 + k, 8);
    std::memcpy(&c, d + k, 8);
    return Op::Word(a, b, c);
}

// A row shorter than one 32-byte vector, in two pieces of the widest size that fits (16 or 8
// bytes), the second overlapping the first and computed before the first is stored; below 8
// bytes, a byte at a time.
template <class Op>
KELVANE_AVX2 inline void OpShort(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* s2,
                                 std::size_t n) noexcept {
    if (n >= 16) {
        const __m128i first = Apply16<Op>(d, s, s2, 0), last = Apply16<Op>(d, s, s2, n - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), last);
    } else if (n >= 8) {
        const std::uint64_t first = Apply8<Op>(d, s, s2, 0), last = Apply8<Op>(d, s, s2, n - 8);
        std::memcpy(d, &first, 8);
        std::memcpy(d + n - 8, &last, 8);
    } else {
        for (std::size_t k = 0; k < n; ++k) d[k] = Op::Byte(s[k], Op::kTwoSources ? s2[k] : 0, d[k]);
    }
}

template <class Op>
KELVANE_AVX2 void OpRows(std::uint8_t* d, std::size_t ds, const std::uint8_t* s, const std::uint8_t* s2, std::size_t ss,
                         std::size_t n, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r, d += ds, s += ss, s2 += Op::kTwoSources ? ss : 0) {
        if (n < 32) {
            OpShort<Op>(d, s, s2, n);
            continue;
        }
        // A row that is not a whole number of vectors ends with a vector overlapping the one
        // before it: computed first, from the destination bytes as they were.
        const bool ragged = n % 32 != 0;
        const __m256i last = ragged ? Apply<Op>(d, s, s2, n - 32) : _mm256_setzero_si256();
        for (std::size_t k = 0; k + 32 <= n; k += 32) Store(d + k, Apply<Op>(d, s, s2, k));
        if (ragged) Store(d + n - 32, last);
    }
}

// Reversing pixels with a byte shuffle, five at a time: 16 bytes read around five source pixels,
// shuffled into their reverse order, give 15 bytes of output and one spare byte (zero), which the
// next store overwrites.
KELVANE_AVX2 void GatherReversed(std::uint8_t* out, const std::uint8_t* first, std::size_t ss, std::size_t pixels,
                                 std::size_t rows) {
    // Five pixels after one byte of the pixel to their left.
    const __m128i afterOne = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -128);
    // Five pixels before one byte of the pixel to their right.
    const __m128i beforeOne = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -128);
    for (std::size_t r = 0; r < rows; ++r, first += ss, out += pixels * 3) {
        if (pixels < 6) { // too short for a 16-byte read inside the run
            for (std::size_t k = 0; k < pixels; ++k) std::memcpy(out + k * 3, first + (pixels - 1 - k) * 3, 3);
            continue;
        }
        // Out pixels k .. k + 4 are source pixels pixels - 1 - k down to pixels - 5 - k, read from
        // one byte before them: inside the run while pixels - 5 - k >= 1.
        const std::uint8_t* p = first + (pixels - 5) * 3 - 1;
        std::uint8_t* o = out;
        for (std::size_t k = 0; k + 6 <= pixels; k += 5, p -= 15, o += 15)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                             _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), afterOne));
        // The last five out pixels, overlapping the group before: source pixels 4 .. 0, read from
        // the run's first byte (pixels >= 6, so the 16th byte is still in the run). The spare byte
        // lands on the next row's first byte, or on the buffer's spare byte after the last row.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (pixels - 5) * 3),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first)), beforeOne));
    }
}

constexpr Kernels kAvx2{CopyRows, OpRows<Erase>, OpRows<Invert>, OpRows<Masked>, GatherReversed};
// The sprites' kernels stay AVX2: 32 pixels' rows are 96 bytes, which 64-byte vectors do not divide.
constexpr Kernels kAvx512{CopyRows512, OpRows<Erase>, OpRows<Invert>, OpRows<Masked>, GatherReversed};

} // namespace

const Kernels* Avx2Kernels() noexcept { return Features().avx2 ? &kAvx2 : nullptr; }
const Kernels* Avx512Kernels() noexcept { return Features().avx512f ? &kAvx512 : nullptr; }

} // namespace kelvane::blit

#else

namespace kelvane::blit {
const Kernels* Avx2Kernels() noexcept { return nullptr; }
const Kernels* Avx512Kernels() noexcept { return nullptr; }
} // namespace kelvane::blit

#endif
