/*
 * Builds the HUD's texts and draws them in two ways meant to give the same pixels. DrawHud writes
 * each text straight into the back buffer and reports its block to the background. HudPainter
 * instead keeps each text as an image with a mask. Its Prepare compares this picture's layout with
 * the last one's and hands vanished blocks to the background, and its Draw then copies only the
 * texts that may have been disturbed. Because Draw asks the background what was put back,
 * Background::Draw belongs between the two. DrawBanner serves both ways.
 */
#include "game/hud.hpp"

#include <algorithm>

#include "game/player_stage.hpp"
#include "gfx/font.hpp"
#include "gfx/sprite.hpp"

namespace kelvane {

namespace {
constexpr TextStyle kText{Rgb{255, 250, 230}, TextEdge::Outline, Rgb{16, 16, 24}};
constexpr TextStyle kGold{Rgb{255, 216, 74}, TextEdge::Outline, Rgb{16, 16, 24}};
constexpr Rgb kBannerFill{24, 28, 48};
constexpr Rgb kBannerEdge{255, 216, 74};
// These place the text itself; its outline lies one pixel further out.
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
    // Adding 30, half the divisor, rounds to the nearest: 1 frame gives 130 / 60 = 2, shown as
    // "0:00.02".
    const std::uint64_t hundredths = (frames * 100 + 30) / 60;
    const std::uint64_t seconds = hundredths / 100 % 60, fraction = hundredths % 100;
    // Minutes are not carried into hours, so 216000 frames read "60:00.00".
    std::string text = std::to_string(hundredths / 6000);
    text.append(seconds < 10 ? ":0" : ":").append(std::to_string(seconds));
    text.append(fraction < 10 ? ".0" : ".").append(std::to_string(fraction));
    return text;
}

// The banner after a goal, in the middle of the picture.
void DrawBanner(Bitmap& backBuffer, const RunResult& run, Background& bg);

namespace {

// The counts' texts and where each starts, as DrawHud lays them out after the clock.
std::string CountsText(const HudState& hud) {
    // The bar is a separator for Render and is not drawn: 3 of 5 gems and 1 of 2 targets give
    // "gems 3/5|targets 1/2". With targets alone there is no leading bar.
    std::string text;
    if (hud.gemsTotal) text = Count("gems", hud.gems, hud.gemsTotal);
    if (hud.targetsTotal) text.append(text.empty() ? "" : "|").append(Count("targets", hud.targets, hud.targetsTotal));
    return text;
}

// Draws `parts` ("a|b": a, then b 8 pixels after it) into a sprite's picture.
void Render(Bitmap& image, Bitmap& mask, std::string_view parts, const TextStyle& style) {
    int width = 0;
    // Without a further bar, find returns npos, which min cuts to the text's end; at then becomes
    // size + 1 and ends the loop. The drawing loop below must split the parts and add the gaps in
    // the same way, or the image gets the wrong width.
    for (std::size_t at = 0; at <= parts.size();) {
        const std::size_t end = std::min(parts.find('|', at), parts.size());
        width += (width ? 8 : 0) + TextWidth(parts.substr(at, end - at));
        at = end + 1;
    }
    // One pixel is added on each side for the outline, which is why the text starts at (1, 1).
    image = Bitmap(width + 2, kGlyphHeight + 2);
    image.fill(kWhite);
    int x = 1;
    for (std::size_t at = 0; at <= parts.size();) {
        const std::size_t end = std::min(parts.find('|', at), parts.size());
        DrawText(image, x, 1, parts.substr(at, end - at), style);
        x += TextWidth(parts.substr(at, end - at)) + 8;
        at = end + 1;
    }
    // The mask is made from the finished picture, so this has to follow the drawing.
    mask = MakeMask(image);
}

// Takes the position of the text, not of the image: the step back by 1 cancels the image's margin,
// so the text lands where DrawText would put it at (x, y).
Rect Put(Bitmap& backBuffer, int x, int y, const Bitmap& image, const Bitmap& mask) {
    Obj obj;
    obj.Image = &image;
    obj.Mask = &mask;
    return DrawSprite(backBuffer, x - 1, y - 1, image.width(), image.height(), obj, 0, 0, Facing::Right);
}

} // namespace

void HudPainter::Prepare(const HudState& hud, Background& bg) {
    const auto redraw = [](Sprite& s, std::string key, const TextStyle& style) {
        s.key = std::move(key);
        // An Item remembers the version it was laid out with, so a sprite drawn anew no longer
        // matches the last picture's item even at the same place.
        ++s.version;
        Render(s.image, s.mask, s.key, style);
    };
    // The swap keeps the last picture's items for the comparison at the end and reuses the storage
    // of the older ones.
    last_.swap(items_);
    items_.clear();
    // Copies the sprite's version and size as they are now, so any redraw of the sprite has to
    // come first.
    const auto add = [&](const Sprite& s, int x, int y) {
        // As Put draws it.
        items_.push_back(Item{&s, s.version, x, y, Rect{x - 1, y - 1, s.image.width(), s.image.height()}});
    };
    // The clock a glyph at a time: an outline reaches only into the gap beside its glyph.
    const std::string clock = ClockText(hud.runFrames);
    int x = kSide;
    for (const char c : clock) {
        const std::size_t k = kClockChars.find(c);
        // Each glyph is rendered at its first use and then kept. Equal digits of the clock share
        // one sprite and differ only in their blocks.
        if (clock_[k].image.empty()) redraw(clock_[k], std::string(1, c), kText);
        add(clock_[k], x, kTop);
        x += TextWidth(std::string_view(&c, 1)) + kGlyphGap;
    }
    // The loop leaves x one glyph gap past the clock; taking that back makes the counts start 8
    // pixels after it, as in DrawHud.
    x += 8 - kGlyphGap;
    if (hud.gemsTotal || hud.targetsTotal) {
        const std::array<std::uint32_t, 4> counts{hud.gems, hud.gemsTotal, hud.targets, hud.targetsTotal};
        if (counts_.image.empty() || counts != countsOf_) {
            countsOf_ = counts;
            redraw(counts_, CountsText(hud), kText);
        }
        add(counts_, x, kTop);
    }
    if (hud.best) {
        if (best_.image.empty() || bestOf_ != hud.best) {
            bestOf_ = hud.best;
            redraw(best_, "best " + ClockText(*hud.best), kGold);
        }
        // The image is 2 pixels wider than its text, so this sets the text's own right edge kSide
        // from the view's.
        add(best_, kViewWidth - kSide - (best_.image.width() - 2), kTop);
    }
    banner_ = hud.banner;
    // The last picture's texts not shown again in the same place are put back.
    for (const Item& old : last_) {
        // When the clock goes from "0:00.02" to "0:00.03", the first six glyphs match and are
        // marked shown, while the block of the old 2 goes to bg.Cover.
        bool again = false;
        for (Item& item : items_)
            if (item.sprite == old.sprite && item.version == old.version && item.block == old.block)
                again = item.shown = true;
        if (!again) bg.Cover(old.block);
    }
}

void HudPainter::Draw(Bitmap& backBuffer, Background& bg) {
    // Left as it is only where nothing has touched it: neither the background, nor a sprite, nor
    // an earlier text drawn anew. The blocks that may have are the few near the texts.
    Rect around = items_.empty() ? Rect{} : items_.front().block;
    // Grows one rectangle around all the texts, so the background is asked once and not per text.
    for (const Item& item : items_) {
        const int x0 = std::min(around.x, item.block.x), y0 = std::min(around.y, item.block.y);
        around = Rect{x0, y0, std::max(around.x + around.w, item.block.x + item.block.w) - x0,
                      std::max(around.y + around.h, item.block.y + item.block.h) - y0};
    }
    drawn_.clear();
    // False means the whole view was copied anew, which wiped every text, so none can be kept.
    const bool viewKept = bg.BlocksTouching(around, drawn_);
    for (const Item& item : items_) {
        const bool keep = item.shown && viewKept && std::none_of(drawn_.begin(), drawn_.end(), [&](const Rect& r) {
                              return Touching(r, item.block);
                          });
        if (keep) continue;
        // Adding the block makes later texts that touch it be drawn again too, which keeps the
        // order in which they overlap.
        drawn_.push_back(Put(backBuffer, item.x, item.y, item.sprite->image, item.sprite->mask));
    }
    if (banner_) DrawBanner(backBuffer, *banner_, bg); // two seconds after a goal: as it is
}

void HudPainter::Draw(Bitmap& backBuffer, const HudState& hud, Background& bg) {
    Prepare(hud, bg);
    Draw(backBuffer, bg);
}

void DrawHud(Bitmap& backBuffer, const HudState& hud, Background& bg) {
    int x = kSide;
    // Reporting each block lets the next Background::Draw restore it before the text is written
    // again.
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
    if (hud.banner) DrawBanner(backBuffer, *hud.banner, bg);
}

void DrawBanner(Bitmap& backBuffer, const RunResult& run, Background& bg) {
    std::string lines[3] = {"goal in " + ClockText(run.frames), "", ""};
    int count = 1;
    // Lines fill up without holes: on a stage with targets but no gems, the targets take the
    // second line.
    if (run.gemsTotal) lines[count++] = Count("gems", run.gems, run.gemsTotal);
    if (run.targetsTotal) lines[count++] = Count("targets", run.targets, run.targetsTotal);
    int width = 0;
    for (int k = 0; k < count; ++k) width = std::max(width, TextWidth(lines[k]));
    const int lineHeight = kGlyphHeight + 3;
    const Rect box{(backBuffer.width() - width) / 2 - 8, 72, width + 16, count * lineHeight + 10};
    // The inner fill is one pixel smaller on each side and leaves this colour as a frame.
    backBuffer.fill(box.x, box.y, box.w, box.h, kBannerEdge);
    backBuffer.fill(box.x + 1, box.y + 1, box.w - 2, box.h - 2, kBannerFill);
    bg.Cover(box);
    for (int k = 0; k < count; ++k)
        DrawText(backBuffer, (backBuffer.width() - TextWidth(lines[k])) / 2, box.y + 6 + k * lineHeight, lines[k],
                 k == 0 ? kGold : kText);
}

} // namespace kelvane
