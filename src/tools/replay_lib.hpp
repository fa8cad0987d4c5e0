#pragma once
// Movies (per-frame key states as text), running them through a game, and the per-frame trace.
//
// Movie text: every line that is neither blank nor starts with '#' is one frame: the keys held
// during that frame as letters L (Left), R (Right), D (Down), Z (jump), X (fire) in any order, or
// '.' for no key, optionally followed by *K (K >= 1) to repeat the line K times. Whitespace around
// a line is ignored.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game.hpp"
#include "keys.hpp"

namespace kelvane {

class MovieError : public std::runtime_error {
public:
    MovieError(long long line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
    long long line() const noexcept { return line_; }

private:
    long long line_;
};

// A movie as runs of identical frames.
struct Movie {
    struct Run {
        Keys keys;
        std::uint64_t count = 0;
    };
    std::vector<Run> runs;
    std::uint64_t frames = 0; // the movie's length: the sum of the counts

    // Calls f(keys) for frames 1..n in order; frames past the movie's end hold no key.
    template <class F> void ForEachFrame(std::uint64_t n, F&& f) const;
};

// Raises MovieError naming the line on anything that is not a frame, a comment or a blank.
Movie ParseMovieStream(std::istream& in);
Movie ParseMovieText(std::string_view text);

// Runs `frames` frames, keys from the movie, no key past its end; after each frame calls
// afterFrame(frame, game) with frame numbers from 1. Every frame is updated; it is rendered into
// the back buffer only when wantsPicture(frame) says so (every frame when wantsPicture is empty).
// A picture depends only on the state its frame's update left, so the pictures that are
// rendered, and every state, are the same as when every frame is rendered.
void RunMovie(Game& game, const Movie& movie, std::uint64_t frames,
              const std::function<void(std::uint64_t frame, const Game& game)>& afterFrame,
              const std::function<bool(std::uint64_t frame)>& wantsPicture = {});

// The trace: a CSV header, then one row after each frame.
extern const char* const kTraceHeader;
std::string TraceRow(std::uint64_t frame, const Game& game);
// The same row, with its newline, appended to `out` (no allocation once out has grown).
void AppendTraceRow(std::string& out, std::uint64_t frame, const Game& game);
// A float printed so that reading it back as a 32-bit float gives exactly the same value.
std::string FormatFloat(float v);

template <class F> void Movie::ForEachFrame(std::uint64_t n, F&& f) const {
    std::uint64_t done = 0;
    for (const Run& run : runs) {
        for (std::uint64_t k = 0; k < run.count && done < n; ++k, ++done) f(run.keys);
        if (done >= n) return;
    }
    for (; done < n; ++done) f(Keys{});
}

} // namespace kelvane
