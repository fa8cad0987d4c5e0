// kelvane_bench's main(): the memcpy floor and the reporter that prints every benchmark's ratio to
// it. See floor.hpp.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iomanip>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "floor.hpp"

namespace {

using kelvane::bench::kBackBufferBytes;

// Both buffers are allocated and the source filled before the timed loop, so an iteration times
// the copy alone.
void BM_MemcpyFloor(benchmark::State& state) {
    std::vector<unsigned char> src(kBackBufferBytes), dst(kBackBufferBytes);
    for (std::size_t k = 0; k < src.size(); ++k) src[k] = static_cast<unsigned char>(k * 31);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBackBufferBytes);
        // Nothing reads dst, so without these two calls the compiler could drop the copy.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kBackBufferBytes));
}
BENCHMARK(BM_MemcpyFloor);

// The console table, then one "ratio to memcpy floor" line per benchmark. With repetitions a
// benchmark's figure is its median when the library reports one, otherwise its fastest run.
class FloorRatioReporter : public benchmark::ConsoleReporter {
public:
    FloorRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A benchmark that skipped itself with an error has no time to compare and gets no
            // ratio line.
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Mean, deviation and other aggregates share the run name and would otherwise be taken
            // for a figure.
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            // The time is in the run's own unit, so it is brought to seconds before comparing: 2.5
            // ms / 1000 = 0.0025 s.
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.run_name.str();
            auto [it, added] = figures_.try_emplace(name, Figure{seconds, median});
            // Repetitions of 5, 4 and 6 ns leave 4; a median of 5 then replaces it although it is
            // slower, and no later run replaces a median.
            if (added) {
                order_.push_back(name);
            } else if (!it->second.median && (median || seconds < it->second.seconds)) {
                it->second = Figure{seconds, median};
            }
        }
    }

    // The ratios wait until all runs are in, so the floor may run at any place in the order.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        const auto floor = figures_.find(kelvane::bench::kFloorBenchmark);
        if (floor == figures_.end() || floor->second.seconds <= 0) {
            out << "no ratio to memcpy floor: " << kelvane::bench::kFloorBenchmark << " did not run\n";
            return;
        }
        out << "\n" << std::fixed << std::setprecision(3);
        for (const std::string& name : order_) {
            // Each name in order_ was added together with its figure, so the lookup inserts
            // nothing. The floor's own line reads 1.000x.
            const double ratio = figures_[name].seconds / floor->second.seconds;
            out << "ratio to memcpy floor: " << name << " " << ratio << "x\n";
        }
    }

private:
    struct Figure {
        double seconds;
        bool median;
    };
    std::map<std::string, Figure> figures_;
    std::vector<std::string> order_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left ends the program before a benchmark
    // runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
