#pragma once
// Running movies (movie.hpp: the format, parsing and recording) through a game, and the
// per-frame trace.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <optional>
#include <string>

#include "game/game.hpp"
#include "game/keys.hpp"
#include "host/movie.hpp"

namespace kelvane {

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
// A movie's sound as a WAV file (16-bit PCM, mono, 48,000 samples a second), written a frame at a
// time as the movie runs: the header's sizes are written at Finish. Raises DataFileError, naming
// the file, when it cannot be written or would pass the 4 GiB a WAV file can hold.
class WavWriter {
public:
    explicit WavWriter(const std::filesystem::path& path);
    void Append(std::span<const std::int16_t> samples);
    void Finish();

private:
    [[noreturn]] void Fail(const std::string& what) const;
    std::filesystem::path path_;
    std::ofstream out_;
    std::uint64_t samples_ = 0;
    std::string bytes_; // the samples not yet written, little-endian
};
// The line kelvane-replay writes for an event of the game's last frame (after "frame N: "), or
// nothing for the hero's own (a jump, a slide, a shot, a landing), which only sounds tell:
// "gem 3 at (40, 80) collected", "restart at the start: hurt by spikes", "goal in ...".
std::optional<std::string> DescribeEvent(const GameEvent& event, const Game& game);

// A float printed so that reading it back as a 32-bit float gives exactly the same value.
std::string FormatFloat(float v);

} // namespace kelvane
