/*
 * Turns a text description of the font into a glyph table while the program compiles, then
 * measures and draws text from that table. FontReader walks the source line by line and its result
 * becomes kGlyphs, the constant data behind GlyphOf. ForEachGlyph is the one path from text to
 * glyphs, shared by TextWidth and Stamp, so measured and drawn text agree on which bytes count.
 * DrawText layers calls to Stamp, edge first and text colour last.
 */
#include "gfx/font.hpp"

#include <cstddef>

namespace kelvane {
namespace {

// assets/font.txt, as the build found it: kFontSource.
#include "gfx/font_source.inc"

constexpr std::size_t kGlyphCount = 95; // ' ' to '~'
using Glyphs = std::array<Glyph, kGlyphCount>;

// The font's text read into its glyphs, when the program is compiled: a mistake in the source
// stops the build at the throw that says what it is.
class FontReader {
public:
    explicit constexpr FontReader(std::string_view text) : text_(text) {}

    // Dispatches on the first word of each line; a glyph line hands the lines after it to
    // ReadGrid, which moves the same cursor on. A later ink line changes the ink character for the
    // glyphs that follow it.
    constexpr Glyphs Read() {
        Glyphs glyphs{};
        std::array<bool, kGlyphCount> seen{};
        bool header = false, ink = false;
        char inkChar = '#';
        while (!AtEnd()) {
            const std::string_view line = NextLine();
            if (line.empty() || line[0] == '#') continue;
            if (Starts(line, "font ")) {
                if (FirstWord(line.substr(5)) != "9") throw "assets/font.txt: the font's height must be 9 rows";
                header = true;
            } else if (Starts(line, "ink ")) {
                // '.' is taken because it marks an empty pixel in the grids.
                if (line.size() < 5 || line[4] == '.' || line[4] == ' ') throw "assets/font.txt: bad ink character";
                inkChar = line[4];
                ink = true;
            } else if (Starts(line, "glyph ")) {
                if (!header || !ink) throw "assets/font.txt: a glyph before the font and ink lines";
                const std::string_view name = line.substr(6);
                char c = 0;
                if (name == "space") c = ' ';
                else if (name.size() == 1 && name[0] > ' ' && name[0] <= '~') c = name[0];
                else throw "assets/font.txt: a glyph is named by one printable character, or space";
                const auto index = static_cast<std::size_t>(c - ' ');
                if (seen[index]) throw "assets/font.txt: a character has two glyphs";
                seen[index] = true;
                // The grid's rows never reach the comment and blank tests above, so '#' can serve
                // as ink even at the start of a row.
                glyphs[index] = ReadGrid(inkChar);
            } else {
                throw "assets/font.txt: a line that is no font, ink or glyph line, comment or blank";
            }
        }
        // Without this check a missing character would keep a default glyph of width 0, and
        // TextWidth relies on every width being at least 1.
        for (bool s : seen)
            if (!s) throw "assets/font.txt: a printable ASCII character has no glyph";
        return glyphs;
    }

private:
    constexpr bool AtEnd() const { return at_ >= text_.size(); }
    constexpr std::string_view NextLine() {
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(at_, end - at_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // On a last line with no newline this leaves at_ one past the text's size, which is why
        // AtEnd tests with >=.
        at_ = end + 1;
        return line;
    }
    static constexpr bool Starts(std::string_view line, std::string_view word) {
        return line.substr(0, word.size()) == word;
    }
    static constexpr std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

    constexpr Glyph ReadGrid(char inkChar) {
        Glyph glyph;
        for (int y = 0; y < kGlyphHeight; ++y) {
            if (AtEnd()) throw "assets/font.txt: a glyph has fewer than 9 rows";
            const std::string_view row = NextLine();
            if (y == 0) {
                if (row.empty() || row.size() > kMaxGlyphWidth) throw "assets/font.txt: a glyph is 1 to 5 columns wide";
                glyph.width = static_cast<int>(row.size());
            } else if (static_cast<int>(row.size()) != glyph.width) {
                throw "assets/font.txt: a row of a glyph is not as wide as its first";
            }
            for (std::size_t x = 0; x < row.size(); ++x) {
                // Column 0 goes to the lowest bit: with '#' as ink, the row "#..#" gives 1 + 8 =
                // 9.
                if (row[x] == inkChar) glyph.rows[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(1U << x);
                else if (row[x] != '.') throw "assets/font.txt: a glyph's pixel is neither ink nor '.'";
            }
        }
        return glyph;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

constexpr Glyphs kGlyphs = FontReader(kFontSource).Read();

// Each character of a UTF-8 text as drawn (see TextWidth), in turn.
template <class Each> void ForEachGlyph(std::string_view text, Each&& each) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A two-byte character such as C3 A9 gives one '?', from its lead byte; a continuation
        // byte on its own draws nothing.
        if (byte >= 0x80 && byte < 0xC0) continue; // the rest of a character already drawn as '?'
        each(GlyphOf(c));
    }
}

} // namespace

const Glyph& GlyphOf(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    // 'A' (65) is entry 33, and '?' (63), the fallback, is entry 31.
    return kGlyphs[byte >= ' ' && byte <= '~' ? byte - ' ' : '?' - ' '];
}

int TextWidth(std::string_view text) noexcept {
    int width = 0;
    // A width of 0 marks the first glyph, which takes no gap before it: widths 5 and 3 give 5 + 1
    // + 3 = 9.
    ForEachGlyph(text, [&](const Glyph& glyph) { width += (width == 0 ? 0 : kGlyphGap) + glyph.width; });
    return width;
}

namespace {

// The glyphs' ink at (x, y) onward, offset by (dx, dy), in one colour, clipped to the bitmap.
void Stamp(Bitmap& bitmap, int x, int y, std::string_view text, Rgb colour, int dx, int dy) noexcept {
    int left = x;
    ForEachGlyph(text, [&](const Glyph& glyph) {
        for (int gy = 0; gy < kGlyphHeight; ++gy) {
            const int py = y + gy + dy;
            if (py < 0 || py >= bitmap.height() || glyph.rows[static_cast<std::size_t>(gy)] == 0) continue;
            for (int gx = 0; gx < glyph.width; ++gx) {
                const int px = left + gx + dx;
                if (px >= 0 && px < bitmap.width() && glyph.Ink(gx, gy)) bitmap.set_pixel(px, py, colour);
            }
        }
        // Advances for clipped glyphs too, so text that starts left of the bitmap still has its
        // visible part in the right place.
        left += glyph.width + kGlyphGap;
    });
}

} // namespace

Rect DrawText(Bitmap& bitmap, int x, int y, std::string_view text, const TextStyle& style) noexcept {
    const int width = TextWidth(text);
    Rect covered{x, y, width, kGlyphHeight};
    switch (style.edge) {
    case TextEdge::None: break;
    case TextEdge::Outline:
        // All eight copies go down before the text colour, which then covers the edge pixels that
        // fell on the glyphs' own ink.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) Stamp(bitmap, x, y, text, style.edgeColour, dx, dy);
        covered = {x - 1, y - 1, width + 2, kGlyphHeight + 2};
        break;
    case TextEdge::Shadow:
        Stamp(bitmap, x, y, text, style.edgeColour, 1, 1);
        covered = {x, y, width + 1, kGlyphHeight + 1};
        break;
    }
    // Empty text reports an empty block at (x, y) instead of the enlarged one set for an edge; the
    // stamps above had no glyphs to draw.
    if (width == 0) return {x, y, 0, 0};
    Stamp(bitmap, x, y, text, style.colour, 0, 0);
    return covered;
}

} // namespace kelvane
