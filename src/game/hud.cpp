#include "game/hud.hpp"

#include <algorithm>

#include "game/player_stage.hpp"
#include "gfx/font.hpp"

namespace kelvane {

namespace {
constexpr TextStyle kText{Rgb{255, 250, 230}, TextEdge::Outline, Rgb{16, 16, 24}};
constexpr TextStyle kGold{Rgb{255, 216, 74}, TextEdge::Outline, Rgb{16, 16, 24}};
constexpr Rgb kBannerFill{24, 28, 48};
constexpr Rgb kBannerEdge{255, 216, 74};
constexpr int kTop = 2;
constexpr int kSide = 3;

std::string Count(const char* what, std::uint32_t n, std::uint32_t total) {
    std::string text = what;
    text.append(" ").append(std::to_string(n)).append("/").append(std::to_string(total));
    return text;
}
} // namespace

std::string DescribeRunResult(const RunResult& run, std::uint64_t best) {
    std::string text = "goal in " + DescribeRunTime(run.frames);
    const auto count = [&](const char* what, std::uint32_t n, std::uint32_t total) {
        if (total)
            text.append(", ")
                .append(what)
                .append(" ")
                .append(std::to_string(n))
                .append(" of ")
                .append(std::to_string(total));
    };
    count("gems", run.gems, run.gemsTotal);
    count("targets", run.targets, run.targetsTotal);
    return text + ", best " + DescribeRunTime(best);
}

std::string ClockText(std::uint64_t frames) {
    const std::uint64_t hundredths = (frames * 100 + 30) / 60;
    const std::uint64_t seconds = hundredths / 100 % 60, fraction = hundredths % 100;
    std::string text = std::to_string(hundredths / 6000);
    text.append(seconds < 10 ? ":0" : ":").append(std::to_string(seconds));
    text.append(fraction < 10 ? ".0" : ".").append(std::to_string(fraction));
    return text;
}

void DrawHud(Bitmap& backBuffer, const HudState& hud, Background& bg) {
    int x = kSide;
    const auto put = [&](const std::string& text, const TextStyle& style) {
        bg.Cover(DrawText(backBuffer, x, kTop, text, style));
        x += TextWidth(text) + 8;
    };
    put(ClockText(hud.runFrames), kText);
    if (hud.gemsTotal) put(Count("gems", hud.gems, hud.gemsTotal), kText);
    if (hud.targetsTotal) put(Count("targets", hud.targets, hud.targetsTotal), kText);
    if (hud.best) {
        const std::string best = "best " + ClockText(*hud.best);
        bg.Cover(DrawText(backBuffer, backBuffer.width() - kSide - TextWidth(best), kTop, best, kGold));
    }
    if (!hud.banner) return;
    const RunResult& run = *hud.banner;
    std::string lines[3] = {"goal in " + ClockText(run.frames), "", ""};
    int count = 1;
    if (run.gemsTotal) lines[count++] = Count("gems", run.gems, run.gemsTotal);
    if (run.targetsTotal) lines[count++] = Count("targets", run.targets, run.targetsTotal);
    int width = 0;
    for (int k = 0; k < count; ++k) width = std::max(width, TextWidth(lines[k]));
    const int lineHeight = kGlyphHeight + 3;
    const Rect box{(backBuffer.width() - width) / 2 - 8, 72, width + 16, count * lineHeight + 10};
    backBuffer.fill(box.x, box.y, box.w, box.h, kBannerEdge);
    backBuffer.fill(box.x + 1, box.y + 1, box.w - 2, box.h - 2, kBannerFill);
    bg.Cover(box);
    for (int k = 0; k < count; ++k)
        DrawText(backBuffer, (backBuffer.width() - TextWidth(lines[k])) / 2, box.y + 6 + k * lineHeight, lines[k],
                 k == 0 ? kGold : kText);
}

} // namespace kelvane
