#pragma once
// Sprite objects and the masked, optionally mirrored, blit that draws them.
//
// In every sprite sheet pure white (255, 255, 255) is transparent and every other colour opaque.
// A sheet's mask is white where the sheet is transparent and black elsewhere. DrawSprite gives
// the result of two passes over the destination block: the mask with Rop::Erase (mask AND NOT
// destination), then the image with Rop::Invert (image XOR destination); it makes both in one
// sweep (BlitMasked). Where the mask is white the image is
// white too, and the two passes give back the destination; where the mask is black they leave the
// image pixel.
#include <cstdint>

#include "gfx/bitmap.hpp"

namespace kelvane {

// The base of every drawn object.
struct Obj {
    std::int32_t X = 0;     // left edge of the frame, stage pixels
    std::int32_t Y = 0;     // top edge of the frame, stage pixels
    std::int32_t Width = 0; // frame size
    std::int32_t Height = 0;
    Facing Direction = Facing::Right;
    const Bitmap* Image = nullptr; // the sprite sheet (not owned)
    const Bitmap* Mask = nullptr;  // its mask (not owned)
};

// Draws the width x height block of obj's Image (and Mask) at (srcX, srcY) onto dst at
// (destX, destY), facing as given: facing left it is mirrored left to right and covers columns
// destX + 1 to destX + width (see Blit). Clipped against both bitmaps. Returns the block of dst it
// covers (before clipping): the only pixels it may have changed.
Rect DrawSprite(Bitmap& dst, int destX, int destY, int width, int height, const Obj& obj, int srcX, int srcY,
                Facing facing) noexcept;

// A new mask for a sheet: same size, white where the sheet is pure white, black elsewhere.
Bitmap MakeMask(const Bitmap& image);

} // namespace kelvane
