#pragma once
// The host loop: start-up, then frames paced by the frame clock, over a small platform interface.
// Each platform (a window system, a browser, a headless driver) implements Platform; the loop and
// the frame body are the same on all of them, and every rule of the game stays in Game.
#include <cstdint>
#include <functional>
#include <string>

#include "bitmap.hpp"
#include "data_files.hpp"
#include "frame_clock.hpp"
#include "game.hpp"
#include "keys.hpp"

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
    // Shows the back buffer (256 x 224) at the top-left corner of the view, once per frame.
    virtual void Present(const Bitmap& backBuffer) = 0;
    // A start-up error, already worded for the player (it names the file). No frame will run.
    virtual void ReportStartupError(const std::string& message) = 0;
    // Start-up has finished: raise the timer resolution, show the window. False when frames
    // cannot run (the platform has said why); the loop then ends with status 1.
    virtual bool BeginFrames() { return true; }
    // After the last frame, before the game is released: undo what BeginFrames did.
    virtual void EndFrames() {}
};

// The frame body: keys sampled once, the game updated and rendered, the picture presented.
void RunFrame(Game& game, Platform& platform);

// Start-up, then the loop: pump events, then one idle call of the frame clock, until a quit.
// `load` reads the data files (LoadGameData); an error it raises is reported through the platform
// and no frame runs. Returns the process exit status: 0 after a quit, 1 when start-up failed.
int RunHost(Platform& platform, const std::function<GameData()>& load);

} // namespace kelvane
