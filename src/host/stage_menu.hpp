#pragma once
// The stage menu, drawn in the picture on every host: the game's own stage, the stages we ship and
// those opened or dropped since the game started, each with its best time. It opens with the menu
// key (Esc, or the key --keys gives `menu`), a pad's Start button or the page's Stages button; the
// arrows or the D-pad choose, Z, Enter or a pad's south button plays, Esc or a pad's east button
// closes. While it is open no frame of the game runs (as while paused): the host shows Picture().
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gfx/bitmap.hpp"
#include "host/best_times.hpp"
#include "host/menu_command.hpp"
#include "host/stage_file.hpp"

namespace kelvane {

// Where a stage of the menu comes from: the game's own (none), a file on disk (read when it is
// played), or bytes a host holds (the page's stages, a file opened there).
using MenuStageSource = std::variant<std::monostate, std::filesystem::path, StageBytes>;

struct MenuStage {
    std::string name;
    MenuStageSource source;
    std::optional<std::string> key; // its content's key (StageContentKey); none for the game's own
};

// The stages a desktop game lists after its own: those of the folder we ship (ShippedStagesIn),
// each read for its key; one that cannot be read is listed all the same (playing it names it).
std::vector<MenuStage> ShippedMenuStages(const std::filesystem::path& folder);

// The menu's rows shown at once; more scroll.
inline constexpr std::size_t kMenuRows = 12;

class StageMenu {
public:
    // The game's own stage first, named "Kelvane's own stage".
    StageMenu();

    // The stages we ship, after the game's own (before those opened).
    void SetShipped(std::vector<MenuStage> stages);
    // A stage opened or dropped that has started: listed at the end, unless a stage of the same
    // content is listed already (then that one). It becomes the stage that plays.
    void AddOpened(MenuStage stage);
    // The stage that plays now, by its place in the list; kNone for one the list does not hold
    // (the stage maker's).
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    void SetPlaying(std::size_t index) noexcept { playing_ = index; }
    std::size_t playing() const noexcept { return playing_; }

    bool open() const noexcept { return open_; }
    // Opens on the stage that plays (the first when none of the list plays), over `under` (the game's last picture,
    // shown dimmed).
    void Open(const Bitmap& under);
    void Close() noexcept { open_ = false; }
    // A command, given while the menu is open (a closed menu takes Toggle alone and opens with
    // Open): the stage to play when it is Choose. Up and Down stop at the ends of the list;
    // Choose and the closing commands close the menu.
    std::optional<std::size_t> Handle(MenuCommand command);

    const std::vector<MenuStage>& stages() const noexcept { return stages_; }
    std::size_t selected() const noexcept { return selected_; }
    // The stage Choose chose last (a copy: starting it may add to the list).
    MenuStage chosen() const { return stages_[selected_]; }
    // The first row shown: the list scrolls to keep the choice in view.
    std::size_t first() const noexcept { return first_; }

    // The key that plays, by the name the hint line gives it ("Z" at first). The line is at most
    // 208 pixels wide (to 8 pixels inside the panel's right edge): "Arrows choose, NAME plays, Esc
    // closes" where that fits, else "NAME plays, Esc closes", else the first with Enter. No name:
    // no key plays, "Arrows choose, Esc closes".
    void SetPlayKey(std::string_view name);
    // The hint line at the foot of the menu: "Arrows choose, Z plays, Esc closes".
    const std::string& hint() const noexcept { return hint_; }

    // The menu drawn over the picture it opened on, with each stage's best time from `times`.
    const Bitmap& Draw(const BestTimes& times);
    // The picture Draw made last.
    const Bitmap& picture() const noexcept { return picture_; }

private:
    std::vector<MenuStage> stages_;
    std::size_t shippedEnd_ = 1; // the stages opened come from here on
    std::size_t playing_ = 0;
    std::size_t selected_ = 0;
    std::size_t first_ = 0;
    bool open_ = false;
    std::string hint_;
    Bitmap under_;   // the game's picture, dimmed
    Bitmap picture_; // the menu over it
};

// The menu's text for a best time: "31.02 s" (frames at 60 a second, to the hundredth), "--" for
// a stage not yet run to its goal; the game's own stage has no goal and no clock: "no clock".
std::string MenuTime(const MenuStage& stage, const BestTimes& times);

} // namespace kelvane
