/*
 * Cuts a fixed block out of the hero's sheet and enlarges it into RGBA bytes by repeating pixels.
 */
#include "host/icon.hpp"

#include <algorithm>

namespace kelvane {

Icon HeroIcon(const Bitmap& heroSheet, int scale) {
    scale = std::max(1, scale);
    if (heroSheet.width() < kIconX + kIconArt || heroSheet.height() < kIconY + kIconArt) return {};
    Icon icon;
    icon.width = icon.height = kIconArt * scale;
    icon.rgba.resize(static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4);
    std::uint8_t* out = icon.rgba.data();
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x, out += 4) {
            // Integer division repeats the source pixels: at scale 4, x from 0 to 3 reads column
            // 38 and x from 60 to 63 column 53.
            const Rgb p = heroSheet.pixel(kIconX + x / scale, kIconY + y / scale);
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p == kWhite ? 0 : 255;
        }
    }
    return icon;
}

} // namespace kelvane
