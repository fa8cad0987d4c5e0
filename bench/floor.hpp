#pragma once
// The yardstick of kelvane_bench: the memcpy floor.
//
// Nothing that draws a whole frame can be cheaper than moving the back buffer's bytes once, so
// every figure of this executable is read against a plain memcpy of kBackBufferBytes between two
// buffers: the benchmark named kFloorBenchmark, registered once in bench_main.cpp.
//
// bench_main.cpp also holds main(). It runs every benchmark of the executable (CMake globs all of
// bench/*.cpp into it) through a reporter that prints the usual table and then, for each
// benchmark, a line "ratio to memcpy floor: <name> <ratio>x": its processor time per iteration
// divided by the floor's. A new benchmark file therefore needs nothing from here to get its ratio
// line: it defines its BENCHMARK()s and that is all. Include this header for kBackBufferBytes
// (e.g. for SetBytesProcessed) or for kFloorBenchmark (e.g. in a --benchmark_filter in a script).
// When the floor is filtered out of a run, no ratio is printed.
//
// The plain benchmarks run the block transfers on the instruction set the machine picks (BlitIsa);
// the "...On/<set>" variants force each set in turn, so that one run compares them. They hold a
// ForcedBlitIsa for their whole body and skip themselves where the set does not run.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "game/stage.hpp"

namespace kelvane::bench {

// One 256 x 224 back buffer at 24 bits per pixel.
inline constexpr std::size_t kBackBufferBytes = std::size_t{kViewWidth} * kViewHeight * 3;

inline constexpr const char* kFloorBenchmark = "BM_MemcpyFloor";

// Makes the transfers use `isa` until destroyed, then the set in use before; if the machine does
// not run `isa`, marks the benchmark skipped (check ok() and return).
class ForcedBlitIsa {
public:
    ForcedBlitIsa(benchmark::State& state, BlitIsa isa) : before_(ActiveBlitIsa()), ok_(UseBlitIsa(isa)) {
        if (!ok_) state.SkipWithError("this machine does not run that instruction set");
    }
    ~ForcedBlitIsa() { UseBlitIsa(before_); }
    ForcedBlitIsa(const ForcedBlitIsa&) = delete;
    ForcedBlitIsa& operator=(const ForcedBlitIsa&) = delete;
    bool ok() const { return ok_; }

private:
    BlitIsa before_;
    bool ok_;
};

} // namespace kelvane::bench
