#pragma once
// The browser platform: the game on the page's canvas. The page owns the canvas, the key state and
// the error box; this side reads the keys and shows the picture and the reports through the few
// functions the page's loader (loader.js) puts on emscripten's Module as Module.page. Everything
// else the page hands over as arguments of its calls (page_calls.hpp): the data files, the stages.
// The page calls the game back at every display refresh, so there is no loop, clock or sleep here:
// the session's frames are paced by DecidePace (host/frame_pacer.hpp) in page_session.cpp.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "gfx/bitmap.hpp"
#include "host/best_times.hpp"
#include "host/platform.hpp"

namespace kelvane {

class WebPlatform final : public Platform {
public:
    // The five keys as the page's key state holds them now, and the gamepads'.
    Keys PollKeys() override;
    // Copies the picture, unscaled, to the canvas (256 x 224 pixels).
    void Present(const Bitmap& picture) override;
    // Shows the message in the page's error box captioned "Kelvane", in place of the canvas.
    void ReportStartupError(const std::string& message) override;
    // Shows the message in the stage bar above the canvas; the game goes on.
    void ReportUnplayableStage(const std::string& message) override;
    // Shows the run's time on the page.
    void ShowRunTime(const std::string& text) override;
    // The page's title names a player's stage while it plays: "Kelvane - NAME".
    void ShowStage(const std::optional<std::string>& name) override;
    // To the page's sound (audio.js), which plays it when the player has the sound on.
    void QueueSound(std::span<const std::int16_t, kFrameSamples> samples) override;

private:
    std::vector<std::uint8_t> rgba_; // the picture as the canvas takes it
};

// The best times in the browser's local storage, under "kelvane-best-times", as BestTimes' text.
// A text there that cannot be read is copied aside under "kelvane-best-times-damaged" (or -2,
// -3...: none is overwritten), said so, and begun anew with what could be read of it; storage
// that cannot be written (full, or refused) is said so once, and the times last this visit.
class PageBestTimes final : public BestTimesStore {
public:
    BestTimes Load(const Report& report) override;
    void Save(const BestTimes& times, const Report& report) override;

private:
    bool toldUnwritable_ = false;
};

// Whether the player has paused the page or shown the stage maker: no frame runs meanwhile.
bool PagePaused();

// The keys as a bit mask: 1 Left, 2 Right, 4 Down, 8 Z, 16 X (the page's own encoding).
Keys KeysFromMask(int mask) noexcept;

// The block of `image` (24-bit, blue green red) written into `rgba`, the image as a canvas takes
// it: 4 bytes a pixel (red, green, blue, alpha 255), row after row. `rgba` is made anew, all of
// it opaque, when it is not the image's size.
void CopyRgba(const Bitmap& image, const Rect& block, std::vector<std::uint8_t>& rgba);

// The data files as the page hands them over, one by one in start-up order: each its bytes, or
// the reason the page could not fetch it.
class PageFiles {
public:
    void Give(const std::string& name, std::vector<std::uint8_t> bytes);
    void Fail(const std::string& name, const std::string& reason);
    // Every data file has been handed over, fetched or not.
    bool AllThere() const;
    // A file not handed over yet gives nothing (start-up then waits for it); one the page could
    // not fetch raises DataFileError naming it, with the page's reason.
    DataFileReader Reader() const;

private:
    struct File {
        std::vector<std::uint8_t> bytes;
        std::string error; // the page's reason when it could not fetch the file
    };
    std::map<std::string, File> files_;
};

} // namespace kelvane
