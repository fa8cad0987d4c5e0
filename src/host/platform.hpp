#pragma once
// What a host's platform does for the session, in two parts. Every host implements Platform: the
// keys, the picture and the reports. A desktop host, whose loop blocks, implements DesktopPlatform
// as well: its events, the clock's counter and sleep, and the frames' beginning and end. A host
// that is called back instead (a browser's refresh callbacks) implements Platform alone.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/keys.hpp"
#include "gfx/bitmap.hpp"
#include "host/frame_clock.hpp"
#include "host/icon.hpp"
#include "host/menu_command.hpp"
#include "sound/synth.hpp"

namespace kelvane {

class Platform {
public:
    virtual ~Platform() = default;
    // The five keys as they stand now; sampled once per frame, just before the frame's update.
    virtual Keys PollKeys() = 0;
    // Shows the picture (256 x 224) once per frame: at the top-left corner of the view, unless
    // the player chose a larger picture or fullscreen.
    virtual void Present(const Bitmap& picture) = 0;
    // A start-up error, already worded for the player (it names the file): no game runs, and no
    // frame will.
    virtual void ReportStartupError(const std::string& message) = 0;
    // A stage asked for while a game runs (dropped on the window, opened on the page, made in the
    // stage maker) cannot be played, worded for the player (it names the stage and says why). The
    // game that ran goes on.
    virtual void ReportUnplayableStage(const std::string& message) = 0;
    // Something the player may want to know while the game runs (a movie has ended); the game goes
    // on. By default a line "kelvane: MESSAGE" on the standard error stream.
    virtual void ReportNotice(const std::string& message);
    // A run of a player's stage has finished at the goal: its time and the session's best, worded
    // for the player. By default a notice; a window shows it in its title as well.
    virtual void ShowRunTime(const std::string& text);
    // A game has started on a stage: a player's stage, by its name for players, or the game's own
    // (none). A window names it in its title until another starts; by default nothing is shown.
    virtual void ShowStage(const std::optional<std::string>& /*name*/) {}
    // The frame's sound, once per frame after its update: kFrameSamples samples of 16-bit mono at
    // kSampleRate, to play after the last frame's without a gap. A host without a sound device
    // plays nothing (the default).
    virtual void QueueSound(std::span<const std::int16_t, kFrameSamples> /*samples*/) {}
};

class DesktopPlatform : public Platform, public ClockPlatform {
public:
    // Handles every event waiting in the queue; false once the player has asked to quit (closed
    // the window). Called before every idle call of the frame clock.
    virtual bool PumpEvents() = 0;
    // Start-up has finished: raise the timer resolution, show the window. False when frames
    // cannot run (the platform has said why); the loop then ends with status 1.
    virtual bool BeginFrames() { return true; }
    // After the last frame, before the game is released: undo what BeginFrames did.
    virtual void EndFrames() {}
    // The last file the player has dropped on the window since the last call, if any: a stage to
    // play.
    virtual std::optional<std::filesystem::path> TakeDroppedFile() { return std::nullopt; }
    // Whether the player has pressed the pause key (P, or the key --keys gives pause) since the
    // last call; held down, it counts once.
    virtual bool TakePauseRequest() { return false; }
    // The stage menu's commands the player has given since the last call (keys, pads), in order.
    virtual std::vector<MenuCommand> TakeMenuCommands() { return {}; }
    // The stage menu has opened or closed: while it is open keys count for it alone.
    virtual void ShowMenu(bool /*open*/) {}
    // Whether the player has pressed the mute key (M, or the key --keys gives mute) since the
    // last call; held down, it counts once.
    virtual bool TakeMuteRequest() { return false; }
    // The game has paused (no frame runs, the picture stays) or resumed: a window says "Paused"
    // in its title while it is, and gives the title back after.
    virtual void ShowPaused(bool /*paused*/) {}
    // The window's icon, made from the hero's art (HeroIcon), once start-up has succeeded and
    // before the window is shown. A host whose icon is built in (a Windows resource) ignores it.
    virtual void SetIcon(const Icon& /*icon*/) {}
};

} // namespace kelvane
