#pragma once
// Where the 256 x 224 picture goes in a window or on a screen, and the picture enlarged by a
// whole number, for the shells that present it. Presentation only: the game never sees it.
#include "gfx/bitmap.hpp"

namespace kelvane {

// The picture's place in an area: its top-left corner and the size of one picture pixel.
struct PictureLayout {
    int x = 0;
    int y = 0;
    int scale = 1;
    int width() const noexcept;  // 256 * scale
    int height() const noexcept; // 224 * scale
    friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// The largest whole-number scale at which the picture fits in width x height; 1 for an area
// smaller than the picture.
int FitScale(int width, int height) noexcept;

// In a window: at the client area's top-left corner at the chosen scale, whatever the client
// area's size (a larger one shows the window's background around it).
// Fullscreen: the largest whole-number scale that fits the screen, centred (a screen smaller
// than the picture shows its middle).
PictureLayout WindowLayout(int scale) noexcept;
PictureLayout FullscreenLayout(int screenWidth, int screenHeight) noexcept;
// Fitted (--fit): in the window as in fullscreen, the largest whole-number scale that fits the
// client area, centred, at every size the window is given.
PictureLayout FitLayout(int clientWidth, int clientHeight) noexcept;

// How the player asked a window to show the picture (--scale, --fit).
struct PictureMode {
    int scale = 1;
    bool fit = false;
};

// Where the picture goes in a client area of width x height and what surrounds it: black in
// fullscreen, fitted and at a chosen scale of 2 or more; the window's own background around the
// picture as it always was, unscaled.
struct Placement {
    PictureLayout at;
    bool onBlack = false;
    friend bool operator==(const Placement&, const Placement&) = default;
};
Placement PlacePicture(const PictureMode& mode, bool fullscreen, int width, int height) noexcept;

// `out` := `picture` with every pixel an n x n block (nearest neighbour, n >= 1). `out` keeps its
// storage from call to call when the size stays the same.
void ScalePicture(const Bitmap& picture, int n, Bitmap& out);

} // namespace kelvane
