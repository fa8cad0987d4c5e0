#pragma once
// The pre-rendered stage image, the camera, and the background: the stage behind every picture.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/tile_map.hpp"
#include "game/view.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

inline constexpr int kTilesPerSheetRow = 16;
// The camera puts the hero's 32 x 32 frame in the middle of the view, unless a stage edge is near.
inline constexpr int kCameraOffsetX = (kViewWidth - 32) / 2;  // 112
inline constexpr int kCameraOffsetY = (kViewHeight - 32) / 2; // 96

// Fills stageImage black, then copies into every non-empty cell the 16x16 block of the tile sheet
// that the cell's number selects: tile n lies at ((n mod 16) * 16, (n div 16) * 16), with div and
// mod truncating toward zero. Only the part of a block that lies inside the sheet is drawn.
void RenderStage(Bitmap& stageImage, const TileMap& map, const Bitmap& tileSheet);

struct Camera {
    std::int32_t CamX = 0;
    std::int32_t CamY = 0;
    friend bool operator==(const Camera&, const Camera&) = default;
};

// The view's top-left corner for a hero whose frame is at (heroX, heroY), kept inside the stage.
Camera PlaceCamera(std::int32_t heroX, std::int32_t heroY, std::int32_t stageWidth, std::int32_t stageHeight) noexcept;

// Copies the view's block of the stage image under cam over one block of the back buffer (clipped
// to it; by default the whole view). Where the view reaches past the stage image, the block is
// black.
void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const Camera& cam,
                    const Rect& block = Rect{0, 0, kViewWidth, kViewHeight}) noexcept;

class StageBands {
public:
    static constexpr int kBandStep = 128;
    static constexpr int kBandWidth = kViewWidth + kBandStep;

    StageBands() = default;
    // Bands of stageImage for every camera from (0, 0) to (maxCamX, maxCamY) whose view lies
    // inside the image; none when no camera's does.
    StageBands(const Bitmap& stageImage, std::int32_t maxCamX, std::int32_t maxCamY);

    // The band that holds the whole view under cam, with the view's top-left corner in it; null
    // when the camera is outside the range the bands were cut for.
    const Bitmap* Find(const Camera& cam, int& x, int& y) const noexcept;
    // The bytes of pixels the bands hold.
    std::size_t Bytes() const noexcept;

private:
    std::vector<Bitmap> bands_; // band k: the stage's columns from k * kBandStep
    std::int32_t maxCamX_ = -1;
    std::int32_t maxCamY_ = -1;
};

// The stage behind the sprites: its pre-rendered image, the bands the view is copied from, and
// what the last picture left to put back. A picture is its Draw, then the sprites, each telling
// Cover the block it drew over.
class Background {
public:
    Background() = default;
    // The stage image, cut into bands for the cameras from (0, 0) to maxCamera.
    Background(Bitmap stageImage, const Camera& maxCamera);

    const Bitmap& Image() const noexcept { return image_; }
    // The bytes of pixels the stage image and its bands hold.
    std::size_t Bytes() const noexcept { return image_.size_bytes() + bands_.Bytes(); }

    // The first step of a picture: the stage under cam into the back buffer. Under the last
    // picture's camera the back buffer already holds the stage everywhere but where that picture's
    // sprites were, so only those blocks are copied back; under any other camera, the whole view.
    // Either way the pixels are those of DrawBackground over the whole view.
    void Draw(Bitmap& backBuffer, const Camera& cam);
    // A sprite of this picture has drawn over `block` of the back buffer.
    void Cover(const Rect& block) { covered_.push_back(block); }

    // DrawBackground over one block, read from the bands where they hold the view (the same
    // pixels as from the stage image).
    void Copy(Bitmap& backBuffer, const Camera& cam, const Rect& block) const noexcept;

private:
    Bitmap image_;
    StageBands bands_;
    std::optional<Camera> pictureCamera_; // the last picture's camera; none before the first
    std::vector<Rect> covered_;           // the blocks its sprites drew over
};

} // namespace kelvane
