#pragma once
// The host loop: start-up, then frames paced by the frame clock, over a small platform interface.
// Each platform (a window system, a browser, a headless driver) implements Platform; the loop and
// the frame body are the same on all of them, and every rule of the game stays in Game.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bitmap.hpp"
#include "data_files.hpp"
#include "frame_clock.hpp"
#include "game.hpp"
#include "host_options.hpp"
#include "keys.hpp"
#include "movie.hpp"

namespace kelvane {

// What the host loop needs of a platform: the clock's counter and sleep (ClockPlatform), plus
// events, keys, the picture and error reports.
class Platform : public ClockPlatform {
public:
    // Handles every event waiting in the queue; false once the player has asked to quit (closed
    // the window). Called before every idle call.
    virtual bool PumpEvents() = 0;
    // The five keys as they stand now; sampled once per frame, just before the frame's update.
    virtual Keys PollKeys() = 0;
    // Shows the back buffer (256 x 224) once per frame: at the top-left corner of the view,
    // unless the player chose a larger picture or fullscreen.
    virtual void Present(const Bitmap& backBuffer) = 0;
    // A start-up error, already worded for the player (it names the file). No frame will run.
    virtual void ReportStartupError(const std::string& message) = 0;
    // Something the player may want to know while the game runs (a movie has ended); the game goes
    // on. By default a line "kelvane: MESSAGE" on the standard error stream.
    virtual void ReportNotice(const std::string& message);
    // Start-up has finished: raise the timer resolution, show the window. False when frames
    // cannot run (the platform has said why); the loop then ends with status 1.
    virtual bool BeginFrames() { return true; }
    // After the last frame, before the game is released: undo what BeginFrames did.
    virtual void EndFrames() {}
};

// Where each frame's keys come from and where they go. By default the keys are the platform's,
// read once per frame. With a movie to play they are the movie's until it ends; then the keyboard
// takes over and the platform says so. With a recorder, every frame's keys are appended to the
// recording, whichever their source; a recording that can no longer be written is reported and
// stops, and the game goes on.
class FrameKeys {
public:
    void Play(Movie movie, std::string name);
    void Record(std::unique_ptr<MovieRecorder> recorder);
    // The keys of the next frame.
    Keys Next(Platform& platform);

private:
    std::optional<MoviePlayer> movie_;
    std::string movieName_;
    std::unique_ptr<MovieRecorder> recorder_;
};

// The frame body: keys sampled once, the game updated and rendered, the picture presented.
void RunFrame(Game& game, Platform& platform, FrameKeys& keys);
// The same with the platform's keys.
void RunFrame(Game& game, Platform& platform);

// Start-up, then the loop: pump events, then one idle call of the frame clock, until a quit.
// `load` reads the data files (LoadGameData); then the movie to play is read and the recording is
// created, when the options ask for them. An error in any of these is reported through the
// platform and no frame runs. Returns the process exit status: 0 after a quit, 1 when start-up
// failed. The options' scale and fullscreen belong to the platform, which shows the picture.
int RunHost(Platform& platform, const std::function<GameData()>& load, const HostOptions& options = {});

} // namespace kelvane
