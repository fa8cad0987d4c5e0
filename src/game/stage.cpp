/*
 * Renders the tile map into images and copies the visible part into the back buffer. Background
 * works from one of two sources: bands of the stage that StageBands draws when a camera first
 * needs them, or a single image of the whole stage where the bands cannot serve. Its Draw copies
 * the whole view when the camera has changed, and otherwise only the blocks covered since the last
 * picture. That relies on the back buffer still holding the last picture. Changes to the map show
 * up after Repaint or RepaintAll.
 */
#include "game/stage.hpp"

#include <algorithm>
#include <limits>

namespace kelvane {

void RenderStage(Bitmap& stageImage, const TileMap& map, const Bitmap& tileSheet) {
    // Empty cells are skipped when the columns are drawn, so this is what makes them black.
    stageImage.fill(kBlack);
    RenderStageColumns(stageImage, map, tileSheet, stageImage.width(), stageImage.height(), 0);
}

void RenderStageColumns(Bitmap& target, const TileMap& map, const Bitmap& tileSheet, int stageWidth, int stageHeight,
                        int firstColumn) {
    // Only whole cells of the image are drawn.
    const int rows = std::min(stageHeight / kTileSize, map.rows());
    // The stage's size limits which cells count, while target is only a window onto them that
    // begins at firstColumn. A stage 520 pixels wide has 32 whole columns, and its last 8 pixels
    // get no tile.
    const int columns = std::min(stageWidth / kTileSize, map.columns());
    for (int row = 0; row < rows && row * kTileSize < target.height(); ++row) {
        for (int column = firstColumn; column < columns && (column - firstColumn) * kTileSize < target.width();
             ++column) {
            const std::int32_t t = map.at(column, row);
            if (t == kEmptyCell) continue;
            // Tile 37, with 16 tiles to a row, is in column 5 of row 2, so it is copied from (80,
            // 32).
            const int sx = (t % kTilesPerSheetRow) * kTileSize;
            const int sy = (t / kTilesPerSheetRow) * kTileSize;
            Blit(target, (column - firstColumn) * kTileSize, row * kTileSize, kTileSize, kTileSize, tileSheet, sx, sy,
                 Rop::Copy);
        }
    }
}

void RenderCell(Bitmap& stageImage, const TileMap& map, const Bitmap& tileSheet, int column, int row) {
    // RenderStage draws only whole cells of the image.
    if (!map.contains(column, row) || column >= stageImage.width() / kTileSize ||
        row >= stageImage.height() / kTileSize)
        return;
    const int x = column * kTileSize, y = row * kTileSize;
    // Cleared first because the cell may have become empty, and then nothing else would remove the
    // old tile.
    stageImage.fill(x, y, kTileSize, kTileSize, kBlack);
    const std::int32_t t = map.at(column, row);
    if (t == kEmptyCell) return;
    Blit(stageImage, x, y, kTileSize, kTileSize, tileSheet, (t % kTilesPerSheetRow) * kTileSize,
         (t / kTilesPerSheetRow) * kTileSize, Rop::Copy);
}

Camera PlaceCamera(std::int32_t heroX, std::int32_t heroY, std::int32_t stageWidth, std::int32_t stageHeight) noexcept {
    // Computed in 64 bits: the hero's position may be anywhere in the 32-bit range.
    auto clamp = [](std::int64_t v, std::int64_t hi) -> std::int32_t {
        if (v < 0) return 0;
        if (v > hi) return static_cast<std::int32_t>(hi);
        return static_cast<std::int32_t>(v);
    };
    Camera cam;
    // The hero keeps his distance from the view's edge until the camera reaches an end of the
    // stage: with a 256-pixel view, a stage 512 wide holds CamX within 0 to 256.
    cam.CamX = clamp(std::int64_t{heroX} - kCameraOffsetX, std::int64_t{stageWidth} - kViewWidth);
    cam.CamY = clamp(std::int64_t{heroY} - kCameraOffsetY, std::int64_t{stageHeight} - kViewHeight);
    return cam;
}

namespace {

// The part of a block inside the view (empty if none), so that its stage coordinates stay near
// the camera's.
Rect InView(const Rect& block) noexcept {
    // A block (-5, 10, 20, 8) becomes (0, 10, 15, 8). The far edges are summed in 64 bits, so a
    // block near the end of the int range does not wrap.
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
    const bool inside = cam.CamX >= 0 && cam.CamY >= 0 && std::int64_t{cam.CamX} + kViewWidth <= stageImage.width() &&
                        std::int64_t{cam.CamY} + kViewHeight <= stageImage.height();
    // Where the view reaches past the image there is nothing to copy, so black is laid down first.
    if (!inside) backBuffer.fill(r.x, r.y, r.w, r.h, kBlack);
    const auto stageX = std::int64_t{cam.CamX} + r.x, stageY = std::int64_t{cam.CamY} + r.y;
    // r.x and r.y are at least 0, so the sums can leave the int range only at its upper end.
    if (stageX > std::numeric_limits<int>::max() || stageY > std::numeric_limits<int>::max()) return; // off the image
    Blit(backBuffer, r.x, r.y, r.w, r.h, stageImage, static_cast<int>(stageX), static_cast<int>(stageY), Rop::Copy);
}

bool StageBands::Covers(int width, int height, std::int32_t maxCamX, std::int32_t maxCamY) noexcept {
    // Even the furthest camera must have its whole view inside the stage; otherwise Background
    // falls back to the single image.
    return maxCamX >= 0 && maxCamY >= 0 && std::int64_t{maxCamX} + kViewWidth <= width &&
           std::int64_t{maxCamY} + kViewHeight <= height;
}

StageBands::StageBands(const TileMap& map, const Bitmap& tileSheet, int width, int height, std::int32_t maxCamX,
                       std::int32_t maxCamY, const StagePainter* painter)
    : painter_(painter), map_(&map), tileSheet_(&tileSheet), width_(width), height_(height), maxCamX_(maxCamX),
      maxCamY_(maxCamY) {
    // Band k serves the cameras from k * kBandStep up to the next band's start (the last one up
    // to maxCamX_, at most kBandStep further).
    const int count = std::max(1, maxCamX_ / kBandStep + (maxCamX_ % kBandStep != 0 ? 1 : 0));
    // Makes empty slots only; Find draws each band when it is first needed.
    bands_.resize(static_cast<std::size_t>(count));
}

const Bitmap* StageBands::Find(const Camera& cam, int& x, int& y) {
    static_assert(kBandStep % kTileSize == 0, "a band starts at a column's left edge");
    if (cam.CamX < 0 || cam.CamY < 0 || cam.CamX > maxCamX_ || cam.CamY > maxCamY_) return nullptr;
    // A camera at maxCamX_ can divide to one past the last band. With maxCamX_ at two steps there
    // are bands 0 and 1, and that camera is served by band 1 with x equal to kBandStep.
    const int k = std::min(cam.CamX / kBandStep, static_cast<int>(bands_.size()) - 1);
    Bitmap& band = bands_[static_cast<std::size_t>(k)];
    if (band.empty()) {
        const int first = k * kBandStep;
        // The height reaches down to the lowest row that any allowed camera shows, and a band near
        // the stage's right end is cut to what is left of the stage.
        band = Bitmap(std::min(kBandWidth, width_ - first), maxCamY_ + kViewHeight);
        RenderStageColumns(band, *map_, *tileSheet_, width_, height_, first / kTileSize);
        // The painter comes after the tiles so that its work lies over them; it is told the stage
        // x of the band's left edge.
        if (painter_ != nullptr) painter_->Paint(band, first);
    }
    x = cam.CamX - k * kBandStep;
    y = cam.CamY;
    return &band;
}

std::size_t StageBands::Bytes() const noexcept {
    std::size_t bytes = 0;
    for (const Bitmap& band : bands_) bytes += band.size_bytes();
    return bytes;
}

void StageBands::Replace(const Bitmap& strip, std::int32_t x) {
    for (std::size_t k = 0; k < bands_.size(); ++k) {
        const std::int32_t first = static_cast<std::int32_t>(k) * kBandStep;
        // Bands not yet drawn are skipped, since Find will draw them from the map as it then is.
        // The strip goes into each drawn band it overlaps, at a negative offset if it starts left
        // of the band.
        if (!bands_[k].empty() && x < first + bands_[k].width() && first < x + strip.width())
            Blit(bands_[k], x - first, 0, strip.width(), strip.height(), strip, 0, 0, Rop::Copy);
    }
}

void StageBands::Forget() {
    for (Bitmap& band : bands_) band = Bitmap();
}

Background::Background(const TileMap& map, const Bitmap& tileSheet, int width, int height, const Camera& maxCamera,
                       const StagePainter* painter)
    : map_(&map), tileSheet_(&tileSheet), painter_(painter), width_(width), height_(height) {
    // Exactly one source is set up here, and later methods tell which by whether image_ is empty.
    // Map, tile sheet and painter are kept as pointers and used again for repainting, so they must
    // outlive this object.
    if (StageBands::Covers(width, height, maxCamera.CamX, maxCamera.CamY)) {
        bands_ = StageBands(map, tileSheet, width, height, maxCamera.CamX, maxCamera.CamY, painter);
    } else {
        image_ = Bitmap(width, height);
        RenderStage(image_, map, tileSheet);
        if (painter_ != nullptr) painter_->Paint(image_, 0);
    }
}

void Background::RepaintAll() {
    if (map_ == nullptr) return;
    if (image_.empty()) {
        bands_.Forget();
    } else {
        RenderStage(image_, *map_, *tileSheet_);
        if (painter_ != nullptr) painter_->Paint(image_, 0);
    }
    // With no camera remembered, the next Draw copies the whole view.
    pictureCamera_.reset();
}

bool Background::BlocksTouching(const Rect& area, std::vector<Rect>& out) const {
    // After a copy of the whole view nothing drawn earlier is left, so there is no list to give
    // and out stays as it was.
    if (wholeView_) return false;
    // restored_ holds what the last Draw put back, covered_ what has been reported since then.
    for (const std::vector<Rect>* blocks : {&restored_, &covered_})
        for (const Rect& r : *blocks)
            if (Touching(r, area)) out.push_back(r);
    return true;
}

void Background::Repaint(const Rect& box) {
    if (map_ == nullptr || box.w <= 0 || box.h <= 0) return;
    // The whole columns of cells the box spans, drawn as a band is, into a strip of the stage's
    // height, then copied over the stage drawn so far.
    const std::int32_t first = std::max(0, box.x) / kTileSize * kTileSize;
    const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{box.x} + box.w, width_));
    if (end <= first) return;
    // The width is rounded up to whole cells: a box at x = 20, 20 wide, gives first = 16 and end =
    // 40, so 24 pixels become a strip of 32.
    Bitmap strip((end - first + kTileSize - 1) / kTileSize * kTileSize, height_);
    RenderStageColumns(strip, *map_, *tileSheet_, width_, height_, first / kTileSize);
    if (painter_ != nullptr) painter_->Paint(strip, first);
    if (image_.empty()) bands_.Replace(strip, first);
    else Blit(image_, first, 0, strip.width(), strip.height(), strip, 0, 0, Rop::Copy);
    // Moved into view coordinates, so that a Draw with an unchanged camera still brings the new
    // pixels to the back buffer. Without a remembered camera the next Draw copies everything
    // anyway.
    if (pictureCamera_) Cover(Rect{box.x - pictureCamera_->CamX, box.y - pictureCamera_->CamY, box.w, box.h});
}

void Background::Draw(Bitmap& backBuffer, const Camera& cam) {
    // An empty pictureCamera_ differs from every camera, so the first picture is copied whole.
    wholeView_ = pictureCamera_ != cam;
    if (wholeView_) {
        Copy(backBuffer, cam, Rect{0, 0, kViewWidth, kViewHeight});
        covered_.clear();
    } else {
        for (const Rect& block : covered_) Copy(backBuffer, cam, block);
    }
    // The blocks just put back are kept for BlocksTouching, and covered_ starts empty for the
    // coming picture. After a whole copy both are empty.
    restored_.swap(covered_);
    covered_.clear();
    pictureCamera_ = cam;
}

void Background::Copy(Bitmap& backBuffer, const Camera& cam, const Rect& block) {
    int bandX = 0, bandY = 0;
    const Bitmap* band = bands_.Find(cam, bandX, bandY);
    if (band == nullptr) {
        // No bands, or a camera outside their range (black: the game never places one there).
        DrawBackground(backBuffer, image_, cam, block);
        return;
    }
    // The whole view is inside the band: no black, and the block's band coordinates stay small.
    const Rect r = InView(block);
    if (!r.empty()) Blit(backBuffer, r.x, r.y, r.w, r.h, *band, bandX + r.x, bandY + r.y, Rop::Copy);
}

} // namespace kelvane
