#pragma once
// The pre-rendered stage image and the camera.
#include <cstdint>
#include <vector>

#include "bitmap.hpp"
#include "tile_map.hpp"

namespace kelvane {

inline constexpr int kViewWidth = 256;
inline constexpr int kViewHeight = 224;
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

// Copies the view's block of the stage image over the whole back buffer. Where the view reaches
// past the stage image, the back buffer is black.
void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const Camera& cam) noexcept;
// The same pixels as DrawBackground, over one block of the back buffer only (clipped to it).
void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const Camera& cam, const Rect& block) noexcept;

// The stage image cut for the view's copy: overlapping bands of kBandWidth columns, one starting
// every kBandStep columns, so that the view under any camera from (0, 0) to the largest one lies
// inside one band. A band's rows are 384 pixels long where the stage's are 512, and some
// processors copy the view's rows markedly faster when less lies between one and the next (see
// bench/README.md). Each column is in at most three bands; only the rows and columns such
// cameras see are kept.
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

private:
    std::vector<Bitmap> bands_; // band k: the stage's columns from k * kBandStep
    std::int32_t maxCamX_ = -1;
    std::int32_t maxCamY_ = -1;
};

// DrawBackground over one block, reading the stage from its bands where they hold the view (the
// same pixels as from the stage image).
void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const StageBands& bands, const Camera& cam,
                    const Rect& block) noexcept;

} // namespace kelvane
