/*
 * Holds the window state that needs no system calls: title, picture placement, pending requests
 * and menu commands. A backend notes events as they come, and the game loop collects them through
 * the Take methods, which empty what they return. The functions beside the class wrap message
 * text, work out the borders around the picture and name the key that plays in the menu.
 */
#include "host/desktop_window.hpp"

#include <algorithm>
#include <cstdlib>

namespace kelvane {

bool MessageBoxesWanted() {
    const char* quiet = std::getenv("KELVANE_NO_MESSAGE_BOX");
    return quiet == nullptr || quiet[0] == '\0' || std::string_view(quiet) == "0";
}

std::string WrapForMessageBox(std::string_view message, std::size_t columns) {
    // At least one column, or the cutting loop below would take nothing off the word and never
    // end.
    columns = std::max<std::size_t>(columns, 1);
    std::string out;
    std::size_t lineLength = 0; // of the line being filled
    const auto breakLine = [&] {
        out += '\n';
        lineLength = 0;
    };
    while (!message.empty()) {
        if (message.front() == '\n') { // a line break of the message's own
            breakLine();
            message.remove_prefix(1);
            continue;
        }
        if (message.front() == ' ') {
            message.remove_prefix(1);
            // Writes one space for a run of them and none at the start of a line or past its last
            // column.
            if (lineLength > 0 && lineLength < columns && out.back() != ' ') {
                out += ' ';
                ++lineLength;
            }
            continue;
        }
        const std::size_t end = std::min(message.find_first_of(" \n"), message.size());
        std::string_view word = message.substr(0, end);
        message.remove_prefix(end);
        if (lineLength > 0 && lineLength + word.size() > columns) {
            if (out.back() == ' ') out.pop_back();
            breakLine();
        }
        // With 10 columns, a word of 25 characters gives two full lines here and leaves 5 to start
        // the next. Exactly 10 are not cut, so no empty line follows.
        while (word.size() > columns - lineLength) { // longer than a whole line: cut
            out += word.substr(0, columns - lineLength);
            word.remove_prefix(columns - lineLength);
            breakLine();
        }
        out += word;
        lineLength += word.size();
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

Borders BordersAround(const PictureLayout& at, int width, int height) noexcept {
    // The picture's rows and columns inside the area.
    const int top = std::clamp(at.y, 0, height);
    // Bounded below by top, so the height of the side strips cannot be negative. A 256 x 224
    // picture at (272, 188) in an 800 x 600 area gives top 188 and bottom 412: strips of 188 rows
    // above and below, and 272 columns on each side.
    const int bottom = std::clamp(at.y + at.height(), top, height);
    const int left = std::clamp(at.x, 0, width);
    const int right = std::clamp(at.x + at.width(), left, width);
    const AreaRect sides[] = {
        {0, 0, width, top},                        // above
        {0, bottom, width, height - bottom},       // below
        {0, top, left, bottom - top},              // left
        {right, top, width - right, bottom - top}, // right
    };
    Borders borders;
    for (const AreaRect& side : sides) {
        if (side.width > 0 && side.height > 0) borders.rects[borders.count++] = side;
    }
    return borders;
}

DesktopWindow::DesktopWindow(PictureMode mode, const KeyBindings& keys)
    : mode_{std::max(1, mode.scale), mode.fit}, keys_(keys), title_(kWindowCaption) {}

Placement DesktopWindow::Place(int width, int height) const noexcept {
    return PlacePicture(mode_, fullscreen_, width, height);
}

const std::string& DesktopWindow::ShowStage(const std::optional<std::string>& name) {
    stage_ = name;
    runTime_.clear();
    Retitle();
    return title_;
}

const std::string& DesktopWindow::ShowRunTime(std::string_view text) {
    runTime_ = text;
    Retitle();
    return title_;
}

const std::string& DesktopWindow::ShowPaused(bool paused) {
    paused_ = paused;
    // Taps are dropped on pausing and on resuming alike, so none reaches the first frame after the
    // pause.
    tapped_ = Keys{};
    Retitle();
    return title_;
}

void DesktopWindow::Retitle() {
    title_ = kWindowCaption;
    if (stage_) (title_ += " - ") += *stage_;
    // Pausing only hides the run time; runTime_ is kept, and the title shows it again on resuming.
    if (paused_) title_ += " - Paused";
    else if (!runTime_.empty()) (title_ += " - ") += runTime_;
}

bool DesktopWindow::TakePauseRequest() noexcept { return std::exchange(pauseRequested_, false); }

std::optional<std::filesystem::path> DesktopWindow::TakeDroppedFile() noexcept {
    return std::exchange(dropped_, std::nullopt);
}

void DesktopWindow::NotePadMenuButtons(const PadMenuButtons& held) {
    // Comparing with the previous call finds fresh presses: a button held over three calls gives
    // one command, and must be seen released before it gives another.
    const PadMenuButtons before = std::exchange(padMenuHeld_, held);
    if (held.up && !before.up) menuCommands_.push_back(MenuCommand::Up);
    if (held.down && !before.down) menuCommands_.push_back(MenuCommand::Down);
    if (held.choose && !before.choose) menuCommands_.push_back(MenuCommand::Choose);
    if (held.close && !before.close) menuCommands_.push_back(MenuCommand::Close);
    if (held.toggle && !before.toggle) menuCommands_.push_back(MenuCommand::Toggle);
}

std::string MenuPlayKeyName(const KeyBindings& keys) {
    const NamedKey &jump = keys[Action::Jump], &enter = *FindKey("Return");
    const auto plays = [&](const NamedKey& key) {
        // Compares addresses, not names, so a key matches only when both refer to the same
        // NamedKey object.
        return MenuCommandOfKey(keys, [&](const NamedKey& k) { return &k == &key; }) == MenuCommand::Choose;
    };
    if (&jump != &enter && plays(jump)) return std::string(jump.name);
    // Jump on Escape closes the menu, so Enter is named instead; with the menu action on Return as
    // well, no key plays and the name is empty.
    return plays(enter) ? "Enter" : "";
}

std::vector<MenuCommand> DesktopWindow::TakeMenuCommands() { return std::exchange(menuCommands_, {}); }

void DesktopWindow::ShowMenu(bool open) noexcept {
    menuOpen_ = open;
    tapped_ = Keys{};
}

} // namespace kelvane
