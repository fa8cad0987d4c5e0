// kelvane-pacing [SECONDS]: runs the game's own window and frame clock for SECONDS (default 5),
// no key pressed, then prints the frame intervals (mean, median, 99th percentile, largest), the
// frame rate and the processor time the process used per second of wall time. It must run next
// to the data files, like the game, and needs a display (Xvfb will do).
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data_files.hpp"
#include "exe_path.hpp"
#include "host.hpp"
#include "sdl_platform.hpp"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The game's own platform, watched: each presented frame is timed, and the run ends like a close
// once enough time has passed.
class TimedPlatform final : public kelvane::Platform {
public:
    using Clock = std::chrono::steady_clock;
    TimedPlatform(kelvane::Platform& inner, double runFor) : inner_(inner), runFor_(runFor) {
        frames.reserve(static_cast<std::size_t>(runFor * 70.0) + 16);
    }
    std::int64_t QueryFrequency() override { return inner_.QueryFrequency(); }
    std::int64_t QueryCounter() override { return inner_.QueryCounter(); }
    void Sleep(std::uint32_t ms) override { inner_.Sleep(ms); }
    kelvane::Keys PollKeys() override { return inner_.PollKeys(); }
    void ReportStartupError(const std::string& message) override { inner_.ReportStartupError(message); }
    bool BeginFrames() override { return inner_.BeginFrames(); }
    void EndFrames() override { inner_.EndFrames(); }
    bool PumpEvents() override {
        const bool open = inner_.PumpEvents();
        return open && (frames.empty() || std::chrono::duration<double>(Clock::now() - start).count() < runFor_);
    }
    void Present(const kelvane::Bitmap& back) override {
        inner_.Present(back);
        const auto now = Clock::now();
        if (frames.empty()) {
            start = now;
            cpuAtStart = CpuSeconds();
        }
        frames.push_back(now);
    }

    std::vector<Clock::time_point> frames;
    Clock::time_point start{};
    double cpuAtStart = 0.0;

private:
    kelvane::Platform& inner_;
    double runFor_;
};

} // namespace

int main(int argc, char** argv) {
    double runFor = 5.0;
    if (argc > 2 || (argc == 2 && (runFor = std::atof(argv[1])) <= 0.0)) {
        std::fprintf(stderr, "usage: kelvane-pacing [SECONDS]\n");
        return 2;
    }
    kelvane::SdlPlatform sdl;
    TimedPlatform timed(sdl, runFor);
    const int status =
        kelvane::RunHost(timed, [] { return kelvane::LoadGameData(kelvane::DataDirectory()); });
    const auto& frames = timed.frames;
    const auto start = timed.start;
    using Clock = TimedPlatform::Clock;
    const double cpu = CpuSeconds() - timed.cpuAtStart;
    if (status != 0 || frames.size() < 3) {
        std::fprintf(stderr, "kelvane-pacing: the game did not run\n");
        return 1;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> ms;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        ms.push_back(std::chrono::duration<double, std::milli>(frames[i] - frames[i - 1]).count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0.0;
    for (double v : ms) sum += v;
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1) + 0.5);
        return ms[std::min(i, ms.size() - 1)];
    };
    std::printf("frames:           %zu in %.2f s (%.2f per second)\n", frames.size(),
                wall, static_cast<double>(ms.size()) / (sum / 1000.0));
    std::printf("interval mean:    %.3f ms\n", sum / static_cast<double>(ms.size()));
    std::printf("interval median:  %.3f ms\n", at(0.5));
    std::printf("interval p99:     %.3f ms\n", at(0.99));
    std::printf("interval largest: %.3f ms\n", ms.back());
    std::printf("interval smallest: %.3f ms\n", ms.front());
    std::printf("cpu per second:   %.1f ms (%.1f %% of one core)\n", cpu / wall * 1000.0, cpu / wall * 100.0);
    return 0;
}
