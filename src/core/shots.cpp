/*
 * Implements the hero's shot: it starts beside the shooter, flies level and is drawn from a fixed
 * block of the shot sheet. FX carries the precise position and X its truncated copy, which Draw
 * uses.
 */
#include "shots.hpp"

#include "vantor.hpp"

namespace kelvane {

// Keeps pointers to both bitmaps, so they must outlive the shot. A shooter at x = 112 gives FX =
// 132 to the right and 100 to the left.
VantBuster::VantBuster(std::uint8_t direction, float x, float y, const Bitmap& shotImage, const Bitmap& shotMask) {
    Image = &shotImage;
    Mask = &shotMask;
    FX = direction == 0 ? static_cast<float>(static_cast<double>(x) + 20.0)
                        : static_cast<float>(static_cast<double>(x) - 12.0);
    X = TruncToInt(FX);
    FY = y;
    Y = TruncToInt(FY);
    Width = 32;
    Height = 32;
    BoxLeft = 12;
    BoxTop = 16;
    BoxRight = 19;
    BoxBottom = 21;
    Direction = direction;
}

bool VantBuster::IsOffScreen(std::int32_t CamX, std::int32_t /*CamY*/) const {
    const double fx = FX;
    // With CamX = 0 a shot lives from -32 to 288 inclusive. Height is not tested.
    return fx < static_cast<double>(CamX) - 32.0 || fx > static_cast<double>(CamX) + 288.0;
}

void VantBuster::Move() {
    FX = Direction == 0 ? static_cast<float>(static_cast<double>(FX) + 4.0)
                        : static_cast<float>(static_cast<double>(FX) - 4.0);
    X = TruncToInt(FX);
}

void VantBuster::Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const {
    const std::int64_t dx = std::int64_t{X} - CamX;
    const std::int64_t dy = std::int64_t{Y} - CamY;
    if (dx < -Width || dx > backBuffer.width() || dy < -Height || dy > backBuffer.height()) return;
    DrawSprite(backBuffer, static_cast<int>(dx), static_cast<int>(dy), Width, Height, *this, 0, 64, Direction);
}

} // namespace kelvane
