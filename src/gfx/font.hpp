#pragma once
// The game's pixel font and text drawn with it into a bitmap: every printable ASCII character, from
// assets/font.txt, built into the program (no data file). Glyphs are 9 rows tall and 1 to 5 columns
// wide, with one blank column between two; capitals and digits stand 7 rows tall on the baseline,
// which lies under row 6, and the descenders take rows 7 and 8.
#include <array>
#include <cstdint>
#include <string_view>

#include "gfx/bitmap.hpp"

namespace kelvane {

inline constexpr int kGlyphHeight = 9;   // every glyph's rows
inline constexpr int kGlyphBaseline = 7; // the rows above the baseline
inline constexpr int kGlyphGap = 1;      // the blank columns between two glyphs
inline constexpr int kMaxGlyphWidth = 5;

struct Glyph {
    int width = 0;
    // Row y's pixels: bit x is column x (from the left).
    std::array<std::uint8_t, kGlyphHeight> rows{};
    bool Ink(int x, int y) const noexcept { return ((rows[static_cast<std::size_t>(y)] >> x) & 1U) != 0; }
};

// The glyph drawn for a character: its own for ' ' to '~', '?' for any other byte.
const Glyph& GlyphOf(char c) noexcept;

// How a text stands out from what lies under it: by itself, with a 1-pixel edge all round (its
// eight neighbours), or with a shadow 1 pixel right and 1 down. The edge or shadow takes a pixel
// more on each side it reaches.
enum class TextEdge : std::uint8_t { None, Outline, Shadow };

struct TextStyle {
    Rgb colour = kWhite;
    TextEdge edge = TextEdge::None;
    Rgb edgeColour = {16, 16, 24};
};

// A text is UTF-8: each printable ASCII byte is drawn as its glyph, each other character (a
// sequence of UTF-8 bytes, or a control byte) as one '?'.
// The width of a text in pixels, without an edge or shadow: the glyphs' widths and one gap
// between two; 0 for an empty text.
int TextWidth(std::string_view text) noexcept;

// Draws `text` with the top-left of its first glyph's grid at (x, y), clipped to the bitmap (any
// place is allowed, off it too). Returns the block the text and its edge cover, unclipped:
// x - 1, y - 1, width + 2, 9 + 2 with an outline; x, y, width + 1, 10 with a shadow.
Rect DrawText(Bitmap& bitmap, int x, int y, std::string_view text, const TextStyle& style = {}) noexcept;

} // namespace kelvane
