#include "host/desktop_window.hpp"

#include <algorithm>

namespace kelvane {

Borders BordersAround(const PictureLayout& at, int width, int height) noexcept {
    // The picture's rows and columns inside the area.
    const int top = std::clamp(at.y, 0, height);
    const int bottom = std::clamp(at.y + at.height(), top, height);
    const int left = std::clamp(at.x, 0, width);
    const int right = std::clamp(at.x + at.width(), left, width);
    const AreaRect sides[] = {
        {0, 0, width, top},                       // above
        {0, bottom, width, height - bottom},      // below
        {0, top, left, bottom - top},             // left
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

const std::string& DesktopWindow::ShowRunTime(std::string_view text) {
    runTime_ = text;
    Retitle();
    return title_;
}

const std::string& DesktopWindow::ShowPaused(bool paused) {
    paused_ = paused;
    Retitle();
    return title_;
}

void DesktopWindow::Retitle() {
    title_ = kWindowCaption;
    if (paused_) title_ += " - Paused";
    else if (!runTime_.empty()) (title_ += " - ") += runTime_;
}

bool DesktopWindow::TakePauseRequest() noexcept { return std::exchange(pauseRequested_, false); }

std::optional<std::filesystem::path> DesktopWindow::TakeDroppedFile() noexcept {
    return std::exchange(dropped_, std::nullopt);
}

} // namespace kelvane
