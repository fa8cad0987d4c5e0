#pragma once
// The size of the view: the picture every frame draws (the back buffer) and the part of the stage
// it shows.

namespace kelvane {

inline constexpr int kViewWidth = 256;
inline constexpr int kViewHeight = 224;

} // namespace kelvane
