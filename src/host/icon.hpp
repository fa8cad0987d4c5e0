#pragma once
// The game's icon for a window that takes one at run time (the Linux window): our hero's head and
// shoulders from his sheet, the same 16 x 16 block as kelvane.exe's icon (make_icon.sh), every
// pixel of the art a whole square block, the sheet's white transparent.
#include <cstdint>
#include <vector>

#include "gfx/bitmap.hpp"

namespace kelvane {

// Where the block lies in the hero's sheet: in frame 11 (the standing pose, the cell at 32, 32),
// its column 6 and row 10.
inline constexpr int kIconX = 38;
inline constexpr int kIconY = 42;
inline constexpr int kIconArt = 16; // its width and height in the sheet
// The size a window is given it at: 64 x 64, each pixel of the art 4 x 4.
inline constexpr int kIconScale = 4;

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // top-down rows of red, green, blue, alpha bytes
    bool empty() const noexcept { return rgba.empty(); }
};

// The icon at `scale` times the art's size (16 x scale pixels square); empty when the sheet does
// not hold the block (a sheet of someone's own, smaller than the game's).
Icon HeroIcon(const Bitmap& heroSheet, int scale);

} // namespace kelvane
