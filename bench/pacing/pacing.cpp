// kelvane-pacing [SECONDS]: runs the game's own window and frame clock for SECONDS (default 5),
// no key pressed, then prints the frame intervals (mean, median, 99th percentile, largest), the
// frame rate and the processor time the process used per second of wall time. To tell where a
// spread comes from, it also prints the intervals between frame starts (when the clock decided
// to run a frame: the clock's own accuracy) and the time each presentation took. It must run
// next to the data files, like the game, and needs a display (Xvfb will do).
//
// kelvane-pacing --clock-only [SECONDS]: the frame clock alone, with the same counter and sleeps
// but no window, no game and nothing presented: the frame start intervals the machine allows,
// and the gaps between the clock's idle calls (a 1 ms sleep takes a little over 1 ms; anything
// much longer is time the process was not given the processor).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "exe_path.hpp"
#include "host/frame_clock.hpp"
#include "host/session.hpp"
#include "sdl_platform.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The game's own platform, watched: the start of each frame (the keys are read first thing) and
// its presentation are timed, and the run ends like a close once enough time has passed.
class TimedPlatform final : public kelvane::DesktopPlatform {
public:
    TimedPlatform(kelvane::DesktopPlatform& inner, double runFor) : inner_(inner), runFor_(runFor) {
        const auto n = static_cast<std::size_t>(runFor * 70.0) + 16;
        starts.reserve(n);
        presented.reserve(n);
        presenting.reserve(n);
    }
    std::int64_t QueryFrequency() override { return inner_.QueryFrequency(); }
    std::int64_t QueryCounter() override { return inner_.QueryCounter(); }
    void Sleep(std::uint32_t ms) override { inner_.Sleep(ms); }
    void ReportStartupError(const std::string& message) override { inner_.ReportStartupError(message); }
    void ReportUnplayableStage(const std::string& message) override { inner_.ReportUnplayableStage(message); }
    bool BeginFrames() override { return inner_.BeginFrames(); }
    void EndFrames() override { inner_.EndFrames(); }
    bool PumpEvents() override {
        const bool open = inner_.PumpEvents();
        return open && (presented.empty() || std::chrono::duration<double>(Clock::now() - first).count() < runFor_);
    }
    kelvane::Keys PollKeys() override {
        starts.push_back(Clock::now());
        return inner_.PollKeys();
    }
    void Present(const kelvane::Bitmap& back) override {
        const auto before = Clock::now();
        inner_.Present(back);
        const auto now = Clock::now();
        if (presented.empty()) {
            first = now;
            cpuAtFirst = CpuSeconds();
        }
        presented.push_back(now);
        presenting.push_back(Ms(now - before));
    }

    std::vector<Clock::time_point> starts, presented;
    std::vector<double> presenting; // ms each presentation took
    Clock::time_point first{};
    double cpuAtFirst = 0.0;

private:
    kelvane::DesktopPlatform& inner_;
    double runFor_;
};

std::vector<double> Intervals(const std::vector<Clock::time_point>& t) {
    std::vector<double> ms;
    for (std::size_t i = 1; i < t.size(); ++i) ms.push_back(Ms(t[i] - t[i - 1]));
    return ms;
}

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0.0;
    for (double v : ms) sum += v;
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1) + 0.5);
        return ms[std::min(i, ms.size() - 1)];
    };
    std::printf("%-22s mean %7.3f  median %7.3f  p1 %7.3f  p99 %7.3f  largest %7.3f ms\n", what,
                sum / static_cast<double>(ms.size()), at(0.5), at(0.01), at(0.99), ms.back());
}

// The clock's idle calls, with their frames doing nothing but note the time.
int ClockOnly(double runFor) {
    kelvane::SdlPlatform sdl; // its counter and sleeps; the window stays hidden
    kelvane::FrameClock clock;
    std::vector<Clock::time_point> starts, calls;
    starts.reserve(static_cast<std::size_t>(runFor * 70.0) + 16);
    calls.reserve(static_cast<std::size_t>(runFor * 20000.0) + 16);
    const auto begin = Clock::now();
    const double cpuAtBegin = CpuSeconds();
    const std::function<void()> frame = [&] { starts.push_back(Clock::now()); };
    while (std::chrono::duration<double>(Clock::now() - begin).count() < runFor) {
        calls.push_back(Clock::now());
        clock.Idle(sdl, frame);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    const double cpu = CpuSeconds() - cpuAtBegin;
    if (starts.size() < 3) {
        std::fprintf(stderr, "kelvane-pacing: the clock ran no frames\n");
        return 1;
    }
    const std::vector<double> gaps = Intervals(calls);
    const auto over = [&](double ms) {
        return std::count_if(gaps.begin(), gaps.end(), [&](double g) { return g > ms; });
    };
    std::printf("frames:                %zu in %.2f s (%.2f per second), the clock alone\n", starts.size(), wall,
                static_cast<double>(starts.size() - 1) / wall);
    Report("frame start interval:", Intervals(starts));
    Report("between idle calls:", gaps);
    std::printf("idle calls:            %zu, %td more than 2 ms after the one before, %td more than 5 ms\n",
                calls.size(), over(2.0), over(5.0));
    std::printf("cpu per second:        %.1f ms (%.1f %% of one core)\n", cpu / wall * 1000.0, cpu / wall * 100.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    double runFor = 5.0;
    const bool clockOnly = argc > 1 && std::string(argv[1]) == "--clock-only";
    const int first = clockOnly ? 2 : 1;
    if (argc > first + 1 || (argc == first + 1 && (runFor = std::atof(argv[first])) <= 0.0)) {
        std::fprintf(stderr, "usage: kelvane-pacing [--clock-only] [SECONDS]\n");
        return 2;
    }
    if (clockOnly) return ClockOnly(runFor);
    kelvane::SdlPlatform sdl;
    TimedPlatform timed(sdl, runFor);
    const int status = kelvane::RunDesktop(timed, kelvane::FilesNextToExecutable());
    const double cpu = CpuSeconds() - timed.cpuAtFirst;
    if (status != 0 || timed.presented.size() < 3) {
        std::fprintf(stderr, "kelvane-pacing: the game did not run\n");
        return 1;
    }
    const double wall = std::chrono::duration<double>(timed.presented.back() - timed.first).count();
    const std::size_t frames = timed.presented.size();
    std::printf("frames:                %zu in %.2f s (%.2f per second)\n", frames, wall,
                static_cast<double>(frames - 1) / wall);
    Report("presented interval:", Intervals(timed.presented));
    Report("frame start interval:", Intervals(timed.starts));
    Report("presenting took:", timed.presenting);
    std::printf("cpu per second:        %.1f ms (%.1f %% of one core)\n", cpu / wall * 1000.0, cpu / wall * 100.0);
    return 0;
}
