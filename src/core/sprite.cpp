/*
 * Draws sprites through a mask and builds that mask from an image. An object lacking either bitmap
 * draws nothing.
 */
#include "sprite.hpp"

namespace kelvane {

void DrawSprite(Bitmap& dst, int destX, int destY, int width, int height, const Obj& obj, int srcX, int srcY,
                std::uint8_t mirror) noexcept {
    if (obj.Image == nullptr || obj.Mask == nullptr) return;
    // The mask erase and the image invert, fused into one pass over the block.
    BlitMasked(dst, destX, destY, width, height, *obj.Mask, *obj.Image, srcX, srcY, mirror != 0);
}

Bitmap MakeMask(const Bitmap& image) {
    Bitmap mask(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* p = image.row(y);
        std::uint8_t* m = mask.row(y);
        for (int x = 0; x < image.width(); ++x, p += 3, m += 3) {
            // Only pure white gives 255; a pixel of 255, 255, 254 gives 0. All three channels get
            // the same value.
            const std::uint8_t v = (p[0] == 255 && p[1] == 255 && p[2] == 255) ? 255 : 0;
            m[0] = m[1] = m[2] = v;
        }
    }
    return mask;
}

} // namespace kelvane
