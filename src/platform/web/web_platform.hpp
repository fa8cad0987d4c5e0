#pragma once
// The browser platform: the game on the page's canvas. The page (page.js) owns the canvas, the
// key state, the data files it fetched and the error box; this side reads and writes them
// through a few calls into the page. The page calls the game back at every display refresh, so
// there is no loop, clock or sleep here: the session's frames are paced by DecidePace
// (host/frame_pacer.hpp) in main.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "host/platform.hpp"
#include "host/stage_file.hpp"

namespace kelvane {

class WebPlatform final : public Platform {
public:
    // The five keys as the page's key state holds them now.
    Keys PollKeys() override;
    // Copies the picture, unscaled, to the canvas (256 x 224 pixels).
    void Present(const Bitmap& picture) override;
    // Shows the message in the page's error box captioned "Kelvane", in place of the canvas.
    void ReportStartupError(const std::string& message) override;
    // Shows the message in the stage bar above the canvas; the game goes on.
    void ReportUnplayableStage(const std::string& message) override;
    // Shows the run's time on the page.
    void ShowRunTime(const std::string& text) override;

private:
    std::vector<std::uint8_t> rgba_; // the picture as the canvas takes it: red, green, blue, alpha
};

// The keys as a bit mask: 1 Left, 2 Right, 4 Down, 8 Z, 16 X (the page's own encoding).
Keys KeysFromMask(int mask) noexcept;

// The data files as the page has fetched them so far: a file the page could not fetch raises
// DataFileError naming it, with the reason the page gave; one it has not fetched yet gives
// nothing (the session then waits for it).
DataFileReader PageFiles();

// The stage file the player has just opened on the page (its name and bytes), as the page hands
// it over: a .tmx as the Tiled JSON the page made of it.
StageBytes PageStage();

} // namespace kelvane
