#pragma once
// Movies: the keys held in each frame, as text. kelvane-replay runs them headless; the game plays
// them in its window (--play) and writes them while it runs (--record).
//
// Movie text: every line that is neither blank nor starts with '#' is one frame: the keys held
// during that frame as letters L (Left), R (Right), D (Down), Z (jump), X (fire) in any order, or
// '.' for no key, optionally followed by *K (K >= 1) to repeat the line K times. Whitespace around
// a line is ignored.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/keys.hpp"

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
// Reads and parses a movie file: DataFileError naming the file when it cannot be read,
// MovieError naming the line when it is not a movie.
Movie LoadMovie(const std::filesystem::path& file);

// One line of movie text for `count` frames holding `keys`, without the line break: the letters in
// the order L R D Z X, or '.' for none, then *count when count is more than 1 ("RZ*20").
std::string MovieLine(const Keys& keys, std::uint64_t count);

// Hands out a movie's frames one at a time, as a game loop takes them.
class MoviePlayer {
public:
    explicit MoviePlayer(Movie movie) : movie_(std::move(movie)) {}
    // True once every frame of the movie has been handed out.
    bool Done() const noexcept { return played_ >= movie_.frames; }
    // The keys of the next frame; no key once the movie is done.
    Keys Next() noexcept;
    std::uint64_t Played() const noexcept { return played_; }

private:
    Movie movie_;
    std::size_t run_ = 0;
    std::uint64_t inRun_ = 0; // frames of runs[run_] handed out so far
    std::uint64_t played_ = 0;
};

// Writes a movie file as frames happen, runs of equal frames folded into one line. The file is a
// complete movie of every frame appended so far after each Append returns: the last line, the
// current run, is rewritten in place as it grows (its text never gets shorter, so nothing of the
// old text is left behind), and the stream is flushed to the system every frame, so a crash or a
// closed window loses nothing that was appended.
// Where each frame's keys are kept as they happen. The session records through it alone, so a
// host that never records (the page) carries no file-writing code.
class Recording {
public:
    virtual ~Recording() = default;
    // One more frame. Raises DataFileError naming where the keys go when they cannot be kept.
    virtual void Append(const Keys& keys) = 0;
    virtual std::uint64_t Frames() const noexcept = 0;
};

class MovieRecorder final : public Recording {
public:
    // Creates the file (replacing any) and writes `header`, which may be empty, as comment lines.
    // Raises DataFileError naming the file when it cannot be created or written.
    MovieRecorder(const std::filesystem::path& file, std::string_view header);
    MovieRecorder(const MovieRecorder&) = delete;
    MovieRecorder& operator=(const MovieRecorder&) = delete;

    // One more frame. Raises DataFileError naming the file when it cannot be written.
    void Append(const Keys& keys) override;
    std::uint64_t Frames() const noexcept override { return frames_; }

private:
    void Write(std::streamoff at, const std::string& text);

    std::filesystem::path file_;
    std::ofstream out_;
    std::streamoff runStart_ = 0; // where the current run's line begins
    Keys runKeys_;
    std::uint64_t runCount_ = 0;
    std::uint64_t frames_ = 0;
};

template <class F> void Movie::ForEachFrame(std::uint64_t n, F&& f) const {
    std::uint64_t done = 0;
    for (const Run& run : runs) {
        for (std::uint64_t k = 0; k < run.count && done < n; ++k, ++done) f(run.keys);
        if (done >= n) return;
    }
    for (; done < n; ++done) f(Keys{});
}

} // namespace kelvane
