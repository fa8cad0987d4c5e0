#pragma once
// What a player's stage shows at the top of the picture: the run's clock, its gems and targets,
// the session's best time; and after a goal, for two seconds, a banner with the run's results.
// Drawn in the pixel font with an outline, readable on any tile.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/stage.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

// A run finished at the goal: its time and what it collected and broke, of how many.
struct RunResult {
    std::uint64_t frames = 0;
    std::uint32_t gems = 0, gemsTotal = 0;
    std::uint32_t targets = 0, targetsTotal = 0;
    friend bool operator==(const RunResult&, const RunResult&) = default;
};

// A finished run for the player: "goal in 1234 frames (20.57 s), gems 3 of 5, targets 1 of 2,
// best 1200 frames (20.00 s)", the gems and targets only where the stage has any.
std::string DescribeRunResult(const RunResult& run, std::uint64_t best);

// The banner stays this many frames after the goal's (two seconds).
inline constexpr std::uint64_t kBannerFrames = 120;

// A time in frames as the clock shows it, m:ss.cc at 60 frames a second, the hundredths rounded
// to the nearest as DescribeRunTime's: 0 is "0:00.00", 3723 "1:02.05".
std::string ClockText(std::uint64_t frames);

struct HudState {
    std::uint64_t runFrames = 0;
    std::optional<std::uint64_t> best;
    std::uint32_t gems = 0, gemsTotal = 0;
    std::uint32_t targets = 0, targetsTotal = 0;
    std::optional<RunResult> banner; // while it shows
};

// The clock at the top left, then "gems n/N" and "targets n/N" where the stage has any, the best
// time at the top right once there is one; the banner in the middle. Each block drawn is told to
// bg.
void DrawHud(Bitmap& backBuffer, const HudState& hud, Background& bg);

// DrawHud's very pixels, faster: each text drawn once into a picture of its own (the clock's a
// glyph at a time) and then copied as a sprite, drawn anew only when it changes; and in a picture
// under a still camera, a text the last picture showed at the same place is left as it is where
// nothing has been drawn or put back over it since.
class HudPainter {
public:
    // Prepare, then Draw.
    void Draw(Bitmap& backBuffer, const HudState& hud, Background& bg);
    // Before bg.Draw: lays out this picture's texts, and tells bg.Cover the blocks of the last
    // picture's texts that are not among them, to be put back.
    void Prepare(const HudState& hud, Background& bg);
    // Over the picture's sprites: the texts laid out (each not left as it is, see above), then the
    // banner.
    void Draw(Bitmap& backBuffer, Background& bg);

private:
    struct Sprite {
        std::string key;
        std::uint32_t version = 0; // one more each time it is drawn anew
        Bitmap image;              // the text at (1, 1), its outline around it, on white
        Bitmap mask;
    };
    static constexpr std::string_view kClockChars = "0123456789:.";
    std::array<Sprite, kClockChars.size()> clock_;
    Sprite counts_;
    Sprite best_;
    std::array<std::uint32_t, 4> countsOf_{}; // the numbers counts_ shows
    std::optional<std::uint64_t> bestOf_;     // the time best_ shows
    // A text of a picture: its sprite, drawn at (x, y) over `block`.
    struct Item {
        const Sprite* sprite = nullptr;
        std::uint32_t version = 0;
        int x = 0, y = 0;
        Rect block;
        bool shown = false; // the last picture showed the same text there
    };
    std::vector<Item> items_, last_;
    std::optional<RunResult> banner_;
    std::vector<Rect> drawn_;
};

} // namespace kelvane
