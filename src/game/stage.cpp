#include "game/stage.hpp"

#include <algorithm>
#include <limits>

namespace kelvane {

void RenderStage(Bitmap& stageImage, const TileMap& map, const Bitmap& tileSheet) {
    stageImage.fill(kBlack);
    const int rows = stageImage.height() / kTileSize;
    const int columns = stageImage.width() / kTileSize;
    for (int row = 0; row < rows && row < map.rows(); ++row) {
        for (int column = 0; column < columns && column < map.columns(); ++column) {
            const std::int32_t t = map.at(column, row);
            if (t == kEmptyCell) continue;
            const int sx = (t % kTilesPerSheetRow) * kTileSize;
            const int sy = (t / kTilesPerSheetRow) * kTileSize;
            Blit(stageImage, column * kTileSize, row * kTileSize, kTileSize, kTileSize, tileSheet, sx, sy, Rop::Copy);
        }
    }
}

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

namespace {

// The part of a block inside the view (empty if none), so that its stage coordinates stay near
// the camera's.
Rect InView(const Rect& block) noexcept {
    const int x0 = std::max(block.x, 0), y0 = std::max(block.y, 0);
    const auto x1 = std::min<std::int64_t>(std::int64_t{block.x} + block.w, kViewWidth);
    const auto y1 = std::min<std::int64_t>(std::int64_t{block.y} + block.h, kViewHeight);
    if (x0 >= x1 || y0 >= y1) return Rect{};
    return Rect{x0, y0, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

} // namespace

void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const Camera& cam, const Rect& block) noexcept {
    const Rect r = InView(block);
    if (r.empty()) return;
    // In 64 bits: a camera near the end of the int range must not overflow.
    const bool inside = cam.CamX >= 0 && cam.CamY >= 0 &&
                        std::int64_t{cam.CamX} + kViewWidth <= stageImage.width() &&
                        std::int64_t{cam.CamY} + kViewHeight <= stageImage.height();
    if (!inside) backBuffer.fill(r.x, r.y, r.w, r.h, kBlack);
    const auto stageX = std::int64_t{cam.CamX} + r.x, stageY = std::int64_t{cam.CamY} + r.y;
    if (stageX > std::numeric_limits<int>::max() || stageY > std::numeric_limits<int>::max()) return; // off the image
    Blit(backBuffer, r.x, r.y, r.w, r.h, stageImage, static_cast<int>(stageX), static_cast<int>(stageY), Rop::Copy);
}

StageBands::StageBands(const Bitmap& stageImage, std::int32_t maxCamX, std::int32_t maxCamY) {
    // The cameras whose whole view lies inside the image.
    maxCamX_ = std::min(maxCamX, stageImage.width() - kViewWidth);
    maxCamY_ = std::min(maxCamY, stageImage.height() - kViewHeight);
    if (maxCamX_ < 0 || maxCamY_ < 0) {
        maxCamX_ = maxCamY_ = -1;
        return;
    }
    // Band k serves the cameras from k * kBandStep up to the next band's start (the last one up
    // to maxCamX_, at most kBandStep further).
    const int count = std::max(1, maxCamX_ / kBandStep + (maxCamX_ % kBandStep != 0 ? 1 : 0));
    const int rows = maxCamY_ + kViewHeight;
    bands_.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int first = k * kBandStep;
        const int width = std::min(kBandWidth, stageImage.width() - first);
        Bitmap& band = bands_.emplace_back(width, rows);
        Blit(band, 0, 0, width, rows, stageImage, first, 0, Rop::Copy);
    }
}

const Bitmap* StageBands::Find(const Camera& cam, int& x, int& y) const noexcept {
    if (cam.CamX < 0 || cam.CamY < 0 || cam.CamX > maxCamX_ || cam.CamY > maxCamY_) return nullptr;
    const int k = std::min(cam.CamX / kBandStep, static_cast<int>(bands_.size()) - 1);
    x = cam.CamX - k * kBandStep;
    y = cam.CamY;
    return &bands_[static_cast<std::size_t>(k)];
}

std::size_t StageBands::Bytes() const noexcept {
    std::size_t bytes = 0;
    for (const Bitmap& band : bands_) bytes += band.size_bytes();
    return bytes;
}

Background::Background(Bitmap stageImage, const Camera& maxCamera)
    : image_(std::move(stageImage)), bands_(image_, maxCamera.CamX, maxCamera.CamY) {}

void Background::Draw(Bitmap& backBuffer, const Camera& cam) {
    if (pictureCamera_ == cam) {
        for (const Rect& block : covered_) Copy(backBuffer, cam, block);
    } else {
        Copy(backBuffer, cam, Rect{0, 0, kViewWidth, kViewHeight});
    }
    covered_.clear();
    pictureCamera_ = cam;
}

void Background::Copy(Bitmap& backBuffer, const Camera& cam, const Rect& block) const noexcept {
    int bandX = 0, bandY = 0;
    const Bitmap* band = bands_.Find(cam, bandX, bandY);
    if (band == nullptr) {
        DrawBackground(backBuffer, image_, cam, block);
        return;
    }
    // The whole view is inside the band: no black, and the block's band coordinates stay small.
    const Rect r = InView(block);
    if (!r.empty()) Blit(backBuffer, r.x, r.y, r.w, r.h, *band, bandX + r.x, bandY + r.y, Rop::Copy);
}

} // namespace kelvane
