#pragma once
// The pre-rendered stage image and the camera.
#include <cstdint>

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

} // namespace kelvane
