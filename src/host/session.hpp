#pragma once
// The session: one game and where its keys come from, from start-up through every frame. Every
// host drives one: the desktop loop (RunDesktop) with the frame clock, the browser from its
// refresh callbacks with the pacer, the tests directly. Every rule of the game stays in Game.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "game/data_files.hpp"
#include "game/game.hpp"
#include "host/command_line.hpp"
#include "host/movie.hpp"
#include "host/platform.hpp"
#include "host/stage_file.hpp"

namespace kelvane {

// Where each frame's keys come from and where they go. By default the keys are the platform's,
// read once per frame. With a movie to play they are the movie's until it ends; then the keyboard
// takes over and the platform says so. With a recorder, every frame's keys are appended to the
// recording, whichever their source; a recording that can no longer be written is reported and
// stops, and the game goes on.
class FrameKeys {
public:
    void Play(Movie movie, std::string name);
    void Record(std::unique_ptr<Recording> recorder);
    // The keys of the next frame.
    Keys Next(Platform& platform);

private:
    std::optional<MoviePlayer> movie_;
    std::string movieName_;
    std::unique_ptr<Recording> recorder_;
};

// How a start-up ended.
enum class StartUp {
    Started, // the game is built and the keys' sources ready: frames may run
    Waiting, // a data file has not come yet: start again once it has
    Failed,  // the error has been reported through the platform
};

// What the player is told when a run of a player's stage finishes at the goal:
// "goal in 1234 frames (20.57 s), best 1200 frames (20.00 s)", with ", gems 3 of 5" and
// ", targets 1 of 2" after the time on a stage that has any (DescribeRunResult).
std::string DescribeFinishedRun(const RunResult& run, std::uint64_t best);

// The stage a session plays: the game's own (none), a stage file's bytes that the host has read
// (a file on disk, a page's file or link), or a stage already read (the stage maker's).
using StageToPlay = std::variant<std::monostate, StageBytes, PlayerStageData>;

class Session {
public:
    // Start-up: the game from the data files on the stage given, its keys the platform's. Starting
    // again, with the same files or others, on another stage, replaces the game and its keys'
    // sources only when the new start-up has succeeded: until then, and after a failure, the game
    // that ran goes on. A failure is reported as a start-up error while no game runs, and as a
    // stage that cannot be played once one does. A start that succeeds tells the platform which
    // stage now plays (ShowStage): a player's stage's name, or none for the game's own.
    StartUp Start(Platform& platform, const DataFileReader& files, const StageToPlay& stage = {});

    // Whether a game has been started: only then may Frame be called.
    bool Running() const noexcept { return game_ != nullptr; }

    // The frame body: keys sampled once, the game updated and rendered, the picture presented.
    void Frame(Platform& platform);
    // The last picture presented again, with no frame: while the game is paused the window is
    // still drawn (resized, say), and nothing of the game moves or is recorded.
    void Redraw(Platform& platform);

    // From now on the keys come from this movie until it ends (see FrameKeys).
    void Play(Movie movie, std::string name) { keys_.Play(std::move(movie), std::move(name)); }
    // From now on every frame's keys are appended to this recording (see FrameKeys).
    void Record(std::unique_ptr<Recording> recorder) { keys_.Record(std::move(recorder)); }

    const Game& game() const noexcept { return *game_; }

private:
    std::unique_ptr<Game> game_;
    FrameKeys keys_;
};

// The desktop host: start-up, then the loop (pump events, then one idle call of the frame clock,
// which runs the session's frame when one is due) until a quit. Returns the process exit status:
// 0 after a quit, 1 when start-up failed or frames could not begin.
// The pause key stops the frames until it is pressed again: no keys are read and nothing is
// recorded meanwhile, so a recording replays as the game went; the clock's calls then present the
// still picture. A stage dropped on the window starts at once, ending a pause.
int RunDesktop(DesktopPlatform& platform, const DataFileReader& files, const HostOptions& options = {});

} // namespace kelvane
