/*
 * Keeps one list of stages in a fixed order, the game's own at index 0, then the shipped ones up
 * to shippedEnd_, then those opened, and draws it as a scrolling panel. playing_, selected_ and
 * first_ are indices into that list, so whatever changes the list must put them right. Open fixes
 * the dimmed background and the starting row, Handle moves the choice, and Draw paints from that
 * state without moving the choice, so Open comes before the first Draw.
 */
#include "host/stage_menu.hpp"

#include <algorithm>
#include <exception>

#include "game/view.hpp"
#include "gfx/font.hpp"
#include "host/shipped_stages.hpp"

namespace kelvane {
namespace {

constexpr char kOwnStageName[] = "Kelvane's own stage";

// The menu's layout in the 256 x 224 picture.
constexpr int kPanelX = 12, kPanelY = 10, kPanelW = 232, kPanelH = 204;
constexpr int kTitleY = 18;
constexpr int kListY = 38;    // the first row's text
constexpr int kRowPitch = 12; // a row's height
constexpr int kNameX = 28, kTimeRight = 230, kMarkerX = 20;
constexpr int kHintY = 196;
constexpr int kHintRight = kPanelX + kPanelW - 8; // the hint line may reach past the times' edge

constexpr Rgb kPanel{16, 18, 36};
constexpr Rgb kFrame{96, 108, 156};
constexpr Rgb kBar{52, 72, 140};
constexpr Rgb kTitle{255, 216, 74};
constexpr Rgb kText{236, 236, 228};
constexpr Rgb kChosen{255, 244, 170};
constexpr Rgb kTime{176, 184, 204};
constexpr Rgb kHint{150, 156, 180};

// The text cut to `width` pixels, ending in "..." when it was longer.
std::string FitText(const std::string& text, int width) {
    if (TextWidth(text) <= width) return text;
    std::string cut = text;
    // Whole UTF-8 characters are dropped from the end until the rest and its dots fit; with no
    // room for even one character, the result is just the dots, whatever their width.
    while (!cut.empty() && TextWidth(cut + "...") > width) {
        cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
        if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) cut.pop_back();
    }
    return cut + "...";
}

} // namespace

std::vector<MenuStage> ShippedMenuStages(const std::filesystem::path& folder) {
    std::vector<MenuStage> stages;
    for (ShippedStage& shipped : ShippedStagesIn(folder)) {
        MenuStage stage{std::move(shipped.name), shipped.file, std::nullopt};
        try {
            // A throw leaves the key empty, so MenuTime shows "--" for the stage and AddOpened
            // never matches an opened stage to it.
            stage.key = StageContentKey(LoadPlayerStage(shipped.file));
        } catch (const std::exception&) { // listed all the same: playing it names the problem
        }
        stages.push_back(std::move(stage));
    }
    return stages;
}

std::string MenuTime(const MenuStage& stage, const BestTimes& times) {
    if (std::holds_alternative<std::monostate>(stage.source)) return "no clock";
    const std::optional<std::uint64_t> best = stage.key ? times.Best(*stage.key) : std::nullopt;
    if (!best) return "--";
    // Rounds to the nearest hundredth, 30 being half the divisor: 1861 frames give 186130 / 60 =
    // 3102, shown as 31.02 s, where the fraction's leading zero is added by hand.
    const std::uint64_t hundredths = (*best * 100 + 30) / 60;
    const std::uint64_t fraction = hundredths % 100;
    return std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction) + " s";
}

StageMenu::StageMenu() {
    stages_.push_back(MenuStage{kOwnStageName, std::monostate{}, std::nullopt});
    SetPlayKey("Z");
}

void StageMenu::SetPlayKey(std::string_view name) {
    if (name.empty()) {
        hint_ = "Arrows choose, Esc closes";
        return;
    }
    // The whole line where it fits; else without the arrows (a list is chosen in with them
    // anyway); else the whole line with Enter.
    const std::string plays = std::string(name) + " plays, Esc closes";
    for (const std::string& line : {"Arrows choose, " + plays, plays})
        if (TextWidth(line) <= kHintRight - kNameX) {
            hint_ = line;
            return;
        }
    hint_ = "Arrows choose, Enter plays, Esc closes";
}

void StageMenu::SetShipped(std::vector<MenuStage> stages) {
    // The opened stages are moved out first, because resizing to 1 below drops everything but the
    // game's own.
    std::vector<MenuStage> opened(std::make_move_iterator(stages_.begin() + static_cast<std::ptrdiff_t>(shippedEnd_)),
                                  std::make_move_iterator(stages_.end()));
    // playing_ is turned into a place among the opened stages, as their indices shift with the
    // shipped count: with shippedEnd_ 3 and playing_ 4 it is 1, and with five shipped stages it
    // becomes 7, or less if duplicates fall away. kNone is the largest size_t and would pass the
    // >= test, so it is ruled out first.
    const std::size_t playingOpened = playing_ != kNone && playing_ >= shippedEnd_ ? playing_ - shippedEnd_ : kNone;
    const bool playingShipped = playing_ != kNone && playing_ > 0 && playing_ < shippedEnd_;
    stages_.resize(1);
    for (MenuStage& stage : stages) stages_.push_back(std::move(stage));
    shippedEnd_ = stages_.size();
    if (playingShipped) playing_ = kNone; // set again by the caller's next start
    // The stages opened stay after them, but for those of a shipped stage's content.
    std::size_t playing = playingOpened == kNone ? playing_ : kNone;
    for (std::size_t i = 0; i < opened.size(); ++i) {
        // AddOpened sets playing_ on each call, so the right index is caught at the stage that was
        // playing and put back after the loop.
        AddOpened(std::move(opened[i]));
        if (i == playingOpened) playing = playing_;
    }
    playing_ = playing;
    selected_ = std::min(selected_, stages_.size() - 1);
}

void StageMenu::AddOpened(MenuStage stage) {
    // The test for a key matters: two empty optionals compare equal, so a stage without one would
    // be taken for the game's own at index 0.
    if (stage.key) {
        for (std::size_t i = 0; i < stages_.size(); ++i)
            if (stages_[i].key == stage.key) {
                playing_ = i;
                return;
            }
    }
    stages_.push_back(std::move(stage));
    playing_ = stages_.size() - 1;
}

void StageMenu::Open(const Bitmap& under) {
    open_ = true;
    selected_ = playing_ == kNone ? 0 : std::min(playing_, stages_.size() - 1);
    // The choice lands on the bottom row if it lies past the first screen: selected_ 14 with 12
    // rows gives first_ 3, showing 3 to 14.
    first_ = selected_ >= kMenuRows ? selected_ - kMenuRows + 1 : 0;
    // The game's picture at three eighths of its brightness, a little blue.
    under_ = under;
    for (int y = 0; y < under_.height(); ++y) {
        std::uint8_t* p = under_.row(y);
        for (int x = 0; x < under_.width() * 3; x += 3) {
            // The sum stays within a byte: 255 * 3 / 8 + 12 is 107.
            p[x] = static_cast<std::uint8_t>(p[x] * 3 / 8 + 12);
            p[x + 1] = static_cast<std::uint8_t>(p[x + 1] * 3 / 8);
            p[x + 2] = static_cast<std::uint8_t>(p[x + 2] * 3 / 8);
        }
    }
}

std::optional<std::size_t> StageMenu::Handle(MenuCommand command) {
    if (!open_) return std::nullopt;
    switch (command) {
    case MenuCommand::Up:
        if (selected_ > 0) --selected_;
        break;
    case MenuCommand::Down:
        if (selected_ + 1 < stages_.size()) ++selected_;
        break;
    // selected_ is left as it is, so chosen() still returns this stage after the menu closes.
    case MenuCommand::Choose: open_ = false; return selected_;
    case MenuCommand::Toggle:
    case MenuCommand::Close: open_ = false; break;
    }
    if (selected_ < first_) first_ = selected_;
    // Moving down to index 12 with first_ 0 makes first_ 1.
    if (selected_ >= first_ + kMenuRows) first_ = selected_ - kMenuRows + 1;
    return std::nullopt;
}

const Bitmap& StageMenu::Draw(const BestTimes& times) {
    picture_ = under_;
    if (picture_.width() != kViewWidth || picture_.height() != kViewHeight) picture_.resize(kViewWidth, kViewHeight);
    picture_.fill(kPanelX, kPanelY, kPanelW, kPanelH, kFrame);
    picture_.fill(kPanelX + 1, kPanelY + 1, kPanelW - 2, kPanelH - 2, kPanel);
    DrawText(picture_, kNameX, kTitleY, "Stages", {kTitle, TextEdge::Shadow, kBlack});
    const std::string place = std::to_string(selected_ + 1) + " / " + std::to_string(stages_.size());
    DrawText(picture_, kTimeRight - TextWidth(place), kTitleY, place, {kHint});
    picture_.fill(kPanelX + 8, kTitleY + 12, kPanelW - 16, 1, kFrame);

    const std::size_t last = std::min(stages_.size(), first_ + kMenuRows);
    for (std::size_t i = first_; i < last; ++i) {
        const int y = kListY + static_cast<int>(i - first_) * kRowPitch;
        const bool chosen = i == selected_;
        if (chosen) {
            picture_.fill(kPanelX + 4, y - 2, kPanelW - 8, kRowPitch, kBar);
            DrawText(picture_, kMarkerX, y, ">", {kChosen});
        }
        const std::string time = MenuTime(stages_[i], times);
        // The time is measured first because the name gets what is left: a 40 pixel time leaves
        // 230 - 40 - 8 - 28 = 154.
        const int timeWidth = TextWidth(time);
        DrawText(picture_, kTimeRight - timeWidth, y, time, {chosen ? kChosen : kTime});
        const std::string name = FitText(stages_[i].name, kTimeRight - timeWidth - 8 - kNameX);
        DrawText(picture_, kNameX, y, name, {chosen ? kChosen : kText});
        if (i == playing_) DrawText(picture_, kNameX + TextWidth(name) + 4, y, "*", {kTitle});
    }
    // More above or below than the rows show.
    if (first_ > 0) DrawText(picture_, kTimeRight + 4, kListY, "^", {kHint});
    if (last < stages_.size())
        DrawText(picture_, kTimeRight + 4, kListY + static_cast<int>(kMenuRows - 1) * kRowPitch, "v", {kHint});
    DrawText(picture_, kNameX, kHintY, hint_, {kHint});
    return picture_;
}

} // namespace kelvane
