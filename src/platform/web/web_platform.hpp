#pragma once
// The browser platform: the game on the page's canvas. The page (page.js) owns the canvas, the
// key state, the data files it fetched and the error box; this side reads and writes them
// through a few calls into the page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host.hpp"

namespace kelvane {

class WebPlatform final : public Platform {
public:
    // The counter is the page's clock in microseconds. A page cannot block: Sleep does nothing
    // (frames are paced by the display's refreshes, see frame_pacer.hpp, not by sleeping).
    std::int64_t QueryFrequency() override;
    std::int64_t QueryCounter() override;
    void Sleep(std::uint32_t milliseconds) override;
    // The page's events are handled by the page itself; nothing waits here and the page never
    // asks to quit (closing the tab ends everything).
    bool PumpEvents() override;
    // The five keys as the page's key state holds them now, or the scripted keys when set.
    Keys PollKeys() override;
    // Copies the back buffer, unscaled, to the canvas (256 x 224 pixels).
    void Present(const Bitmap& backBuffer) override;
    // Shows the message in the page's error box captioned "Kelvane", in place of the canvas.
    void ReportStartupError(const std::string& message) override;

    // Keys that PollKeys gives instead of the page's (the test hook's movies); none: the page's.
    std::optional<Keys> scriptedKeys;

private:
    std::vector<std::uint8_t> rgba_; // the picture as the canvas takes it: red, green, blue, alpha
};

// The keys as a bit mask: 1 Left, 2 Right, 4 Down, 8 Z, 16 X (the page's own encoding).
Keys KeysFromMask(int mask) noexcept;

// Raised by LoadGameDataFromPage for a file the page has not fetched yet.
struct NotFetchedYet {};

// Reads the data files that the page fetched, in start-up order (LoadGameData); a file the page
// could not fetch raises DataFileError naming it, with the reason the page gave, and one it has
// not fetched yet NotFetchedYet.
GameData LoadGameDataFromPage();

} // namespace kelvane
