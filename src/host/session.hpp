#pragma once
// The session: one game and where its keys come from, from start-up through every frame. Every
// host drives one: the desktop loop (RunDesktop) with the frame clock, the browser from its
// refresh callbacks with the pacer, the tests directly. Every rule of the game stays in Game.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/data_files.hpp"
#include "game/game.hpp"
#include "host/best_times.hpp"
#include "host/command_line.hpp"
#include "host/frame_sound.hpp"
#include "host/movie.hpp"
#include "host/platform.hpp"
#include "host/stage_file.hpp"
#include "host/stage_menu.hpp"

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
    // The stage menu learns which stage plays: a stage file's (StageBytes) is listed among those
    // opened, unless a stage of the same content is listed already.
    StartUp Start(Platform& platform, const DataFileReader& files, const StageToPlay& stage = {});

    // Whether a game has been started: only then may Frame be called.
    bool Running() const noexcept { return game_ != nullptr; }

    // The frame body: keys sampled once, the game updated, the frame's sound (from its events)
    // queued, the picture rendered and presented. A run finished at the goal is told with the best
    // of the kept times (KeepBestTimes) and of this game, and kept when it beats them. Never while
    // the menu is open.
    void Frame(Platform& platform);
    // The last picture presented again, with no frame: while the game is paused or the menu is
    // open the window is still drawn (resized, say), and nothing of the game moves or is recorded.
    // With the menu open it is the menu's picture.
    void Redraw(Platform& platform);

    // The stage menu (host/stage_menu.hpp). The stages we ship, listed after the game's own.
    void SetShippedStages(std::vector<MenuStage> stages) { menu_.SetShipped(std::move(stages)); }
    // Where the best times are kept from one start to the next; by default for this session only.
    void KeepBestTimes(KeptBestTimes times) { times_ = std::move(times); }
    // A command of the player's for the menu: Toggle opens a closed menu (the others do nothing
    // then); an open one moves, closes, or closes on a stage chosen, menu().chosen(), which the host
    // then starts (Start on it, from its start; a file on disk the host reads first). The picture
    // is presented again after each change but a choice (the stage chosen shows with its first
    // frame, or, when it cannot be played, the game's picture again: Redraw).
    enum class MenuResult { Unchanged, Opened, Moved, Closed, Chosen };
    MenuResult Menu(Platform& platform, MenuCommand command);
    bool MenuOpen() const noexcept { return menu_.open(); }
    // The key that plays in the menu, as its hint line names it (StageMenu::SetPlayKey).
    void SetMenuPlayKey(std::string_view name) { menu_.SetPlayKey(name); }
    const StageMenu& menu() const noexcept { return menu_; }

    // From now on the keys come from this movie until it ends (see FrameKeys).
    void Play(Movie movie, std::string name) { keys_.Play(std::move(movie), std::move(name)); }
    // From now on every frame's keys are appended to this recording (see FrameKeys).
    void Record(std::unique_ptr<Recording> recorder) { keys_.Record(std::move(recorder)); }

    // The sound off (muted) or on; it fades out or in over the next frame. On at first.
    void SetMuted(bool muted) noexcept;
    bool Muted() const noexcept { return muted_; }
    // The game has paused: one more frame of sound, fading what sounds to silence, so that the
    // pause cuts nothing off. Resuming fades it back in with the next frame.
    void PauseSound(Platform& platform) noexcept;

    const Game& game() const noexcept { return *game_; }

private:
    std::unique_ptr<Game> game_;
    FrameKeys keys_;
    std::optional<std::string> stageKey_; // the player's stage's content key; none on the game's own
    std::string stageName_;
    StageMenu menu_;
    KeptBestTimes times_;
    FrameSound sound_;
    FrameSamples samples_{};
    bool muted_ = false;
};

// The desktop host: start-up, then the loop (pump events, then one idle call of the frame clock,
// which runs the session's frame when one is due) until a quit. Returns the process exit status:
// 0 after a quit, 1 when start-up failed or frames could not begin.
// The pause key stops the frames until it is pressed again: no keys are read and nothing is
// recorded meanwhile, so a recording replays as the game went; the clock's calls then present the
// still picture. The mute key turns the sound off and on (--mute: off from the start). A stage
// dropped on the window starts at once, ending a pause. The menu key and a pad's Start open the
// stage menu (Session::Menu): no frame runs while it is open, and a stage played from it, as one
// dropped, ends a recording with a notice (a movie holds one stage's run). The best times are kept
// in the user's data folder (UserDataFolder, BestTimesFile).
int RunDesktop(DesktopPlatform& platform, const DataFileReader& files, const HostOptions& options = {});

} // namespace kelvane
