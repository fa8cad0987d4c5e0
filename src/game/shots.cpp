#include "game/shots.hpp"

#include "game/numeric.hpp"
#include "game/stage.hpp"

namespace kelvane {

namespace {
constexpr double kRightStart = 20.0; // the shot's frame starts this far right of the shooter's
constexpr double kLeftStart = -12.0; // or this far left of it
constexpr int kSheetX = 0;           // the shot's frame in its sheet
constexpr int kSheetY = 64;
} // namespace

VantBuster::VantBuster(Facing direction, float x, float y, const Bitmap& shotSheet, const Bitmap& shotMask) {
    Image = &shotSheet;
    Mask = &shotMask;
    FX = AddF(x, direction == Facing::Right ? kRightStart : kLeftStart);
    X = TruncToInt(FX);
    FY = y;
    Y = TruncToInt(FY);
    Width = kSize;
    Height = kSize;
    Direction = direction;
}

bool VantBuster::IsOffScreen(std::int32_t CamX, std::int32_t /*CamY*/) const {
    // Compared in floating point, both bounds strict.
    const double fx = FX;
    return fx < static_cast<double>(CamX) - kCullMargin || fx > static_cast<double>(CamX) + kViewWidth + kCullMargin;
}

void VantBuster::Move() {
    FX = AddF(FX, Direction == Facing::Right ? kSpeed : -kSpeed);
    X = TruncToInt(FX);
}

Rect VantBuster::Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const {
    const std::int64_t dx = std::int64_t{X} - CamX;
    const std::int64_t dy = std::int64_t{Y} - CamY;
    if (dx < -Width || dx > backBuffer.width() || dy < -Height || dy > backBuffer.height()) return Rect{};
    return DrawSprite(backBuffer, static_cast<int>(dx), static_cast<int>(dy), Width, Height, *this, kSheetX, kSheetY,
                      Direction);
}

} // namespace kelvane
