#include "gfx/sprite.hpp"

#include <limits>

namespace kelvane {

Rect DrawSprite(Bitmap& dst, int destX, int destY, int width, int height, const Obj& obj, int srcX, int srcY,
                Facing facing) noexcept {
    if (obj.Image == nullptr || obj.Mask == nullptr) return Rect{};
    // The mask erase and the image invert, fused into one pass over the block.
    BlitMasked(dst, destX, destY, width, height, *obj.Mask, *obj.Image, srcX, srcY, facing);
    // Mirrored, one column to the right (never past the int range: such columns are off any bitmap).
    const bool shifted = facing == Facing::Left && destX < std::numeric_limits<int>::max();
    return Rect{shifted ? destX + 1 : destX, destY, width, height};
}

Bitmap MakeMask(const Bitmap& image) {
    Bitmap mask(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* p = image.row(y);
        std::uint8_t* m = mask.row(y);
        for (int x = 0; x < image.width(); ++x, p += 3, m += 3) {
            const std::uint8_t v = (p[0] == 255 && p[1] == 255 && p[2] == 255) ? 255 : 0;
            m[0] = m[1] = m[2] = v;
        }
    }
    return mask;
}

} // namespace kelvane
