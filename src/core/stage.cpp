/*
 * Paints the tile map once into a stage image, places the camera around the hero, and copies the
 * part under the camera to the back buffer. The camera's coordinates are stage pixels, so they
 * serve directly as the source position of the copy.
 */
#include "stage.hpp"

#include <algorithm>
#include <limits>

namespace kelvane {

void RenderStage(Bitmap& stageImage, const TileMap& map, const Bitmap& tileSheet) {
    stageImage.fill(kBlack);
    const int rows = stageImage.height() / kTileSize;
    const int columns = stageImage.width() / kTileSize;
    // Stops at the smaller of image and map, so a map larger than the image is cut and a smaller
    // one leaves black.
    for (int row = 0; row < rows && row < map.rows(); ++row) {
        for (int column = 0; column < columns && column < map.columns(); ++column) {
            const std::int32_t t = map.at(column, row);
            if (t == kEmptyCell) continue;
            // Tile 37 is in column 5, row 2 of the sheet, so its block starts at (80, 32).
            const int sx = (t % kTilesPerSheetRow) * kTileSize;
            const int sy = (t / kTilesPerSheetRow) * kTileSize;
            Blit(stageImage, column * kTileSize, row * kTileSize, kTileSize, kTileSize, tileSheet, sx, sy, Rop::Copy);
        }
    }
}

// In a stage 1024 wide, a hero at 500 puts CamX at 388; at 900 the 788 is cut to 768, the last
// position with the view inside.
Camera PlaceCamera(std::int32_t heroX, std::int32_t heroY, std::int32_t stageWidth, std::int32_t stageHeight) noexcept {
    // Computed in 64 bits: the hero's position may be anywhere in the 32-bit range.
    auto clamp = [](std::int64_t v, std::int64_t hi) -> std::int32_t {
        if (v < 0) return 0;
        if (v > hi) return static_cast<std::int32_t>(hi);
        return static_cast<std::int32_t>(v);
    };
    Camera cam;
    cam.CamX = clamp(std::int64_t{heroX} - kCameraOffsetX, std::int64_t{stageWidth} - kViewWidth);
    cam.CamY = clamp(std::int64_t{heroY} - kCameraOffsetY, std::int64_t{stageHeight} - kViewHeight);
    return cam;
}

void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const Camera& cam) noexcept {
    DrawBackground(backBuffer, stageImage, cam, Rect{0, 0, kViewWidth, kViewHeight});
}

void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const Camera& cam, const Rect& block) noexcept {
    // The block inside the view, so that its stage coordinates stay near the camera's.
    const int x0 = std::max(block.x, 0), y0 = std::max(block.y, 0);
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{block.x} + block.w, kViewWidth));
    const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{block.y} + block.h, kViewHeight));
    // Also ends the call for a block of zero or negative size.
    if (x0 >= x1 || y0 >= y1) return;
    // In 64 bits: a camera near the end of the int range must not overflow.
    const bool inside = cam.CamX >= 0 && cam.CamY >= 0 &&
                        std::int64_t{cam.CamX} + kViewWidth <= stageImage.width() &&
                        std::int64_t{cam.CamY} + kViewHeight <= stageImage.height();
    // The fill has to come before the copy, which then covers the part the stage has. The test
    // looks at the whole view, so a block may be blackened and then fully covered.
    if (!inside) backBuffer.fill(x0, y0, x1 - x0, y1 - y0, kBlack);
    const auto stageX = std::int64_t{cam.CamX} + x0, stageY = std::int64_t{cam.CamY} + y0;
    // x0 and y0 are at least 0, so the sums can't fall below the int range and only the upper end
    // needs a test.
    if (stageX > std::numeric_limits<int>::max() || stageY > std::numeric_limits<int>::max()) return; // off the image
    Blit(backBuffer, x0, y0, x1 - x0, y1 - y0, stageImage, static_cast<int>(stageX), static_cast<int>(stageY), Rop::Copy);
}

} // namespace kelvane
