/*
 * Computes where the picture sits and enlarges its pixels. PlacePicture chooses between the fixed
 * window layout and the centred one, which fullscreen and fitted windows share. ScalePicture does
 * the enlarging separately and takes no account of placement.
 */
#include "host/picture_layout.hpp"

#include <algorithm>
#include <cstring>

#include "game/stage.hpp"

namespace kelvane {

int PictureLayout::width() const noexcept { return kViewWidth * scale; }
int PictureLayout::height() const noexcept { return kViewHeight * scale; }

// The tighter axis decides: 800 x 600 gives min(3, 2) = 2.
int FitScale(int width, int height) noexcept { return std::max(1, std::min(width / kViewWidth, height / kViewHeight)); }

PictureLayout WindowLayout(int scale) noexcept { return PictureLayout{0, 0, std::max(1, scale)}; }

PictureLayout FullscreenLayout(int screenWidth, int screenHeight) noexcept {
    PictureLayout layout;
    layout.scale = FitScale(screenWidth, screenHeight);
    // Negative when the screen is narrower than the picture: 200 wide at scale 1 gives (200 - 256)
    // / 2 = -28, cropping both sides equally.
    layout.x = (screenWidth - layout.width()) / 2;
    layout.y = (screenHeight - layout.height()) / 2;
    return layout;
}

PictureLayout FitLayout(int clientWidth, int clientHeight) noexcept {
    return FullscreenLayout(clientWidth, clientHeight);
}

Placement PlacePicture(const PictureMode& mode, bool fullscreen, int width, int height) noexcept {
    if (fullscreen) return Placement{FullscreenLayout(width, height), true};
    if (mode.fit) return Placement{FitLayout(width, height), true};
    return Placement{WindowLayout(mode.scale), mode.scale > 1};
}

void ScalePicture(const Bitmap& picture, int n, Bitmap& out) {
    n = std::max(1, n);
    const int w = picture.width() * n;
    const int h = picture.height() * n;
    if (out.width() != w || out.height() != h) out.resize(w, h);
    const std::size_t pixel = 3;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* src = picture.row(y);
        std::uint8_t* first = out.row(y * n);
        std::uint8_t* dst = first;
        for (int x = 0; x < picture.width(); ++x, src += pixel) {
            for (int k = 0; k < n; ++k, dst += pixel) std::memcpy(dst, src, pixel);
        }
        // The block's other n - 1 rows are copies of the finished first one.
        for (int k = 1; k < n; ++k) std::memcpy(out.row(y * n + k), first, out.stride());
    }
}

} // namespace kelvane
