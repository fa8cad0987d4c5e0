// kelvane-replay: runs the game headless from a movie of per-frame key states and writes a
// per-frame trace and back-buffer snapshots.
//
//   kelvane-replay [--assets DIR] [--stage FILE|NAME] [--frames N] [--trace FILE] [--snapshot N:FILE]...
//                  [--audio FILE.wav] MOVIE
//   kelvane-replay --help | --version
//
// Exit status: 0 on success, 2 for a usage or movie error, 1 when a data file is missing or
// invalid or an output file cannot be written, 130 when Ctrl+C (or SIGTERM) stopped the run: the
// trace and the snapshots written by then are whole.
// On a terminal, a run longer than a second shows its progress on the error stream.
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "exe_path.hpp"
#include "game/game.hpp"
#include "gfx/error.hpp"
#include "host/args.hpp"
#include "host/file_io.hpp"
#include "host/frame_sound.hpp"
#include "host/session.hpp"
#include "host/shipped_stages.hpp"
#include "host/stage_file.hpp"
#include "kelvane_version.h"
#include "replay_lib.hpp"

namespace {

using namespace kelvane;

constexpr const char* kUsage =
    "usage: kelvane-replay [--assets DIR] [--stage FILE|NAME] [--frames N] [--trace FILE]\n"
    "                      [--snapshot N:FILE]... [--audio FILE.wav] MOVIE\n"
    "  MOVIE            a movie file, or - for standard input\n"
    "  --assets DIR     read the data files from DIR (default: the executable's directory)\n"
    "  --stage FILE     play the stage in FILE (.dat, .tmj, .json, .tmx) as kelvane --stage does;\n"
    "                   each run that reaches the goal is told on standard error\n"
    "  --stage NAME     play the stage of ours by that name, case aside (\"The Shaft\")\n"
    "  --frames N       run N frames (default: the movie's length; frames past its end hold no key)\n"
    "  --trace FILE     write the per-frame CSV trace to FILE (- for standard output)\n"
    "  --snapshot N:FILE  after frame N, write the back buffer to FILE as a 24-bit BMP (repeatable)\n"
    "  --audio FILE     write the movie's sound to FILE as a WAV file (16-bit mono, 48,000 Hz):\n"
    "                   the samples the game plays, 800 a frame\n"
    "  --help           print this and exit\n"
    "  --version        print the version and exit\n"
    "Ctrl+C stops the run after the frame under way, with the trace and snapshots so far whole\n"
    "(exit status 130).\n";

// A one-line progress indicator on standard error, for replays long enough to wait for: shown
// only when standard error is a terminal and the run has taken a second, updated a few times a
// second with the frames done and the rate, and erased at the end.
class Progress {
public:
    explicit Progress(std::uint64_t total) : total_(total), start_(Clock::now()), enabled_(StderrIsTerminal()) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Tick(std::uint64_t frame) {
        if (!enabled_ || (frame & 0xFFFF) != 0) return; // look at the clock now and then only
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (elapsed < 1.0 || now - lastShown_ < std::chrono::milliseconds(250)) return;
        lastShown_ = now;
        std::fprintf(stderr, "\r\033[Kkelvane-replay: frame %llu of %llu (%.0f%%), %.0f frames a second",
                     static_cast<unsigned long long>(frame), static_cast<unsigned long long>(total_),
                     total_ != 0 ? 100.0 * static_cast<double>(frame) / static_cast<double>(total_) : 100.0,
                     static_cast<double>(frame) / elapsed);
        std::fflush(stderr);
        shown_ = true;
    }
    void Erase() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    static bool StderrIsTerminal() {
#ifdef _WIN32
        return _isatty(_fileno(stderr)) != 0;
#else
        return isatty(fileno(stderr)) != 0;
#endif
    }
    std::uint64_t total_;
    Clock::time_point start_;
    Clock::time_point lastShown_{};
    bool enabled_;
    bool shown_ = false;
};

// Ctrl+C (SIGINT) or SIGTERM asks the run to stop after the frame under way, so that the trace and
// the snapshots written so far are whole.
volatile std::sig_atomic_t stopAsked = 0;
extern "C" void AskToStop(int) { stopAsked = 1; }

// Thrown out of the run once a stop is asked: the last frame done.
struct Stopped {
    std::uint64_t frame;
};

struct Options {
    std::optional<std::filesystem::path> assets;
    std::optional<std::filesystem::path> stage;
    std::optional<std::uint64_t> frames;
    std::optional<std::string> trace;
    std::optional<std::string> audio;
    std::multimap<std::uint64_t, std::string> snapshots;
    std::optional<std::string> movie;
    bool help = false;
    bool version = false;
};

Options ParseArgs(std::vector<std::string> args) {
    Options o;
    ArgReader in(std::move(args));
    while (in.Next()) {
        const std::string_view arg = in.Arg();
        if (arg == "--assets") {
            std::filesystem::path p = PathFromUtf8(in.NonEmptyValue("a directory"));
            p /= ""; // the data files are opened as the directory followed by their names
            o.assets = p;
        } else if (arg == "--stage") {
            o.stage = in.File();
        } else if (arg == "--frames") {
            o.frames = ParseWhole(in.Value(), "frame count");
        } else if (arg == "--trace") {
            o.trace = std::string(in.NonEmptyValue("a file"));
        } else if (arg == "--audio") {
            o.audio = std::string(in.NonEmptyValue("a file"));
        } else if (arg == "--snapshot") {
            const std::string_view shot = in.Value();
            const std::size_t colon = shot.find(':');
            if (colon == std::string_view::npos || colon + 1 >= shot.size())
                throw UsageError("--snapshot needs N:FILE, got \"" + std::string(shot) + "\"");
            const std::uint64_t n = ParseWhole(shot.substr(0, colon), "snapshot frame");
            if (n < 1) throw UsageError("snapshot frame must be at least 1");
            o.snapshots.emplace(n, std::string(shot.substr(colon + 1)));
        } else if (arg == "--help" || arg == "-h") {
            in.NoValue();
            o.help = true;
        } else if (arg == "--version") {
            in.NoValue();
            o.version = true;
        } else if (in.IsOption()) {
            in.Unknown();
        } else {
            if (o.movie) throw UsageError("more than one movie given");
            o.movie = std::string(arg);
        }
    }
    if (!o.movie && !o.help && !o.version) throw UsageError("no movie given");
    return o;
}

int Run(std::vector<std::string> args) {
    Options opt;
    Movie movie;
    try {
        opt = ParseArgs(std::move(args));
        if (opt.help) {
            std::cout << kUsage;
            return 0;
        }
        if (opt.version) {
            std::cout << "kelvane-replay " KELVANE_VERSION "\n";
            return 0;
        }
        if (opt.stage) opt.stage = FindStage(*opt.stage, ShippedStagesDirectory());
        movie = *opt.movie == "-" ? ParseMovieStream(std::cin) : LoadMovie(PathFromUtf8(*opt.movie));
    } catch (const UsageError& e) {
        std::cerr << "kelvane-replay: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const MovieError& e) {
        std::cerr << "kelvane-replay: movie " << *opt.movie << ": " << e.what() << "\n";
        return 2;
    } catch (const DataFileError& e) { // the movie file cannot be read: e names it and says why
        std::cerr << "kelvane-replay: movie " << e.what() << "\n";
        return 2;
    }

    const std::uint64_t frames = opt.frames.value_or(movie.frames);
    if (!opt.snapshots.empty() && opt.snapshots.rbegin()->first > frames) {
        std::cerr << "kelvane-replay: snapshot after frame " << opt.snapshots.rbegin()->first << " but only " << frames
                  << " frames are run\n";
        return 2;
    }

    std::optional<Game> game;
    try {
        const std::filesystem::path assets = opt.assets ? *opt.assets : DataDirectory();
        if (opt.stage) game.emplace(*LoadGameData(FilesIn(assets), LoadPlayerStage(*opt.stage)));
        else game.emplace(LoadGameData(assets));
    } catch (const std::exception& e) {
        std::cerr << "kelvane-replay: " << e.what() << "\n";
        return 1;
    }

    std::ofstream traceFile;
    std::ostream* trace = nullptr;
    if (opt.trace) {
        if (*opt.trace == "-") {
            trace = &std::cout;
        } else {
            traceFile.open(PathFromUtf8(*opt.trace), std::ios::binary | std::ios::trunc);
            if (!traceFile) {
                std::cerr << "kelvane-replay: " << *opt.trace << ": cannot create the trace file\n";
                return 1;
            }
            trace = &traceFile;
        }
        *trace << kTraceHeader << '\n';
    }

    std::optional<WavWriter> audio;
    std::optional<FrameSound> sound;
    FrameSamples samples{};
    try {
        if (opt.audio) {
            audio.emplace(PathFromUtf8(*opt.audio));
            sound.emplace();
        }
    } catch (const std::exception& e) {
        std::cerr << "kelvane-replay: " << e.what() << "\n";
        return 1;
    }

    // The trace is gathered in a buffer and written in large pieces.
    std::string traceBuffer;
    constexpr std::size_t kTraceChunk = 1 << 16;
    const auto writeTrace = [&] {
        trace->write(traceBuffer.data(), static_cast<std::streamsize>(traceBuffer.size()));
        traceBuffer.clear();
    };
    if (trace) traceBuffer.reserve(kTraceChunk + 4096);

    Progress progress(frames);
    std::signal(SIGINT, AskToStop);
    std::signal(SIGTERM, AskToStop);
    std::optional<std::uint64_t> stoppedAt;
    try {
        RunMovie(
            *game, movie, frames,
            [&](std::uint64_t frame, const Game& g) {
                if (audio) {
                    sound->Frame(g.Events(), samples);
                    audio->Append(samples);
                }
                if (trace) {
                    AppendTraceRow(traceBuffer, frame, g);
                    if (traceBuffer.size() >= kTraceChunk) writeTrace();
                }
                for (const GameEvent& event : g.Events())
                    if (const std::optional<std::string> line = DescribeEvent(event, g))
                        std::cerr << "kelvane-replay: frame " << frame << ": " << *line << "\n";
                const auto [lo, hi] = opt.snapshots.equal_range(frame);
                for (auto it = lo; it != hi; ++it) SaveBmp(g.BackBuffer(), PathFromUtf8(it->second));
                progress.Tick(frame);
                if (stopAsked) throw Stopped{frame};
            },
            // Only the frames a snapshot asks for are drawn.
            [&](std::uint64_t frame) { return opt.snapshots.count(frame) != 0; });
    } catch (const DataFileError& e) {
        progress.Erase();
        std::cerr << "kelvane-replay: " << e.what() << "\n";
        return 1;
    } catch (const Stopped& stop) {
        stoppedAt = stop.frame;
    }
    progress.Erase();
    if (audio) {
        try {
            audio->Finish();
        } catch (const DataFileError& e) {
            std::cerr << "kelvane-replay: " << e.what() << "\n";
            return 1;
        }
    }
    if (trace) {
        writeTrace();
        trace->flush();
        if (!*trace) {
            std::cerr << "kelvane-replay: " << *opt.trace << ": cannot write the trace\n";
            return 1;
        }
    }
    if (stoppedAt) {
        std::cerr << "kelvane-replay: stopped after frame " << *stoppedAt << " of " << frames
                  << (trace ? ", the trace holding every frame up to it" : "") << "\n";
        return 130; // as a shell reports a process ended by Ctrl+C
    }
    return 0;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::ios::sync_with_stdio(false);
    return Run(Utf8Arguments(argc, argv));
}
#else
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
