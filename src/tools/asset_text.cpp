/*
 * Turns the text sources of sheets and stages into bitmaps and maps, and writes a stage back as
 * text. Both parsers work through a reader that hands out one line at a time and raises errors
 * carrying the source's name and a line number, so the first mistake ends the parse with an
 * exception. Directive lines are split into words with blank and comment lines skipped, while
 * frame and grid rows are taken raw, since there a '#' is a cell like any other. A sheet is
 * painted after its last line is read; a stage's header is read up to "grid", then its rows are
 * looked up in the legend.
 */
#include "asset_text.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "host/stage_name.hpp"

namespace kelvane {

namespace {

// Bounds the sides of the sheet and of its cells alike, so the largest sheet is 4096x4096, or
// 16,777,216 pixels.
constexpr int kMaxSheetSide = 4096;

// The source split into lines, '\r' of a CRLF ending removed.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The lines are views into `text`, which must outlive them. A newline ends a line rather than
    // starting one: "a\nb\n" gives two lines, not a third empty one, and an empty text gives none.
    // The parsers count on this when they report how many lines a source has.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Used on frame and grid rows, so blanks left at a line's end don't count as cells. No real cell
// is lost, because Key refuses a space or a tab as a key.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits at runs of spaces and tabs. No word is empty, which lets Skippable look at the front of
// the first one unchecked, and each is a view into the line it came from, which ReadName uses to
// recover the spacing between words.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > b) words.push_back(s.substr(b, i - b));
    }
    return words;
}

// Only a '#' that opens the line's first word makes a comment. In "colour a #ff8000" or "tile # 5"
// it is part of the directive.
bool Skippable(std::string_view line) {
    const std::vector<std::string_view> w = Words(line);
    return w.empty() || w[0].front() == '#';
}

// Reads lines one at a time and raises errors that name the current line.
class Reader {
public:
    // The lines stay views into the caller's text, so that text must live as long as the reader
    // and the words taken from it; the name is copied.
    Reader(std::string_view text, const std::string& name) : lines_(SplitLines(text)), name_(name) {}

    bool AtEnd() const { return next_ >= lines_.size(); }
    // The next line, verbatim; its number becomes the current line.
    std::string_view Take() {
        // Line numbers in errors count from 1. There is no bounds check here: the caller must have
        // seen AtEnd() return false.
        line_ = static_cast<long>(next_) + 1;
        return lines_[next_++];
    }
    // Skips comments and blank lines; false at the end of the text.
    bool NextDirective(std::vector<std::string_view>& words) {
        while (!AtEnd()) {
            const std::string_view l = Take();
            if (!Skippable(l)) {
                // The words are replaced only when a directive is found, so at the end of the text
                // the caller's vector still holds the previous one.
                words = Words(l);
                return true;
            }
        }
        return false;
    }
    // Blames the line last taken, so a check must run before the next Take to point at the right
    // place.
    [[noreturn]] void Fail(const std::string& what) const { throw SourceError(name_, line_, what); }
    // For something that is absent, where no line taken is at fault: the error names the source's
    // last line instead.
    [[noreturn]] void FailAtEnd(const std::string& what) const {
        throw SourceError(name_, static_cast<long>(lines_.size()), what);
    }

    // Both bounds are inclusive. Callers choose a `lo` of 1 or more for sizes, which leaves 0 free
    // to mean "not given yet".
    int Int(std::string_view word, int lo, int hi, const char* what) const {
        int v = 0;
        const auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        // The number must fill the whole word: "12x" stops at the 'x' and fails. A value that
        // doesn't fit an int sets `ec` and fails here too, before the range is tested.
        if (ec != std::errc() || p != word.data() + word.size())
            Fail(std::string(what) + " must be a whole number, not \"" + std::string(word) + "\"");
        if (v < lo || v > hi)
            Fail(std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) + ".." +
                 std::to_string(hi));
        return v;
    }
    // A single visible character (no space): a palette or legend key.
    char Key(std::string_view word) const {
        // The range '!' to '~' leaves out the space, control characters and bytes beyond ASCII; a
        // character that takes several bytes in UTF-8 already fails on its size. So one key is one
        // byte, and a row's length in bytes is its number of cells.
        if (word.size() != 1 || word[0] < '!' || word[0] > '~')
            Fail("a key must be one visible ASCII character, not \"" + std::string(word) + "\"");
        return word[0];
    }
    // `n` includes the directive's own word, so "sheet WIDTH HEIGHT" is 3. Callers run this before
    // they index into the words.
    void Count(const std::vector<std::string_view>& w, std::size_t n, const char* form) const {
        if (w.size() != n) Fail(std::string("expected \"") + form + "\"");
    }

private:
    std::vector<std::string_view> lines_;
    std::string name_;
    std::size_t next_ = 0;
    long line_ = 0;
};

std::string Quoted(char c) { return std::string("'") + c + "'"; }

// Reads "ff8000" or "#ff8000" as 255, 128, 0. Anything else gives nullopt, and the caller words
// the error.
std::optional<Rgb> ParseHex(std::string_view s) {
    if (s.size() == 7 && s[0] == '#') s.remove_prefix(1);
    if (s.size() != 6) return std::nullopt;
    std::array<std::uint8_t, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) {
        unsigned x = 0;
        const auto [p, ec] = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, x, 16);
        // Both digits must be consumed: "1g" parses as 1 but stops one character short, and would
        // otherwise pass as a valid byte.
        if (ec != std::errc() || p != s.data() + 2 * i + 2) return std::nullopt;
        v[i] = static_cast<std::uint8_t>(x);
    }
    return Rgb{v[0], v[1], v[2]};
}

} // namespace

Bitmap ParseSheetText(std::string_view text, const std::string& name) {
    Reader in(text, name);
    int width = 0, height = 0, cellW = 0, cellH = 0;
    std::map<char, Rgb> palette;
    std::optional<char> transparent;
    std::optional<char> background;
    // Frames are collected first and painted once the header is complete.
    struct Frame {
        // The rows are checked against the palette as they are read and kept as characters. A key
        // can't be defined twice, so the colour looked up when painting is the one the check saw.
        int number;
        std::vector<std::string> rows;
    };
    std::vector<Frame> frames;
    std::set<int> seen;

    std::vector<std::string_view> w;
    while (in.NextDirective(w)) {
        const std::string_view key = w[0];
        if (key == "sheet") {
            in.Count(w, 3, "sheet WIDTH HEIGHT");
            // A nonzero width stands for "already given", since Int accepts nothing below 1;
            // `cellW` works the same way.
            if (width != 0) in.Fail("the sheet size is given twice");
            width = in.Int(w[1], 1, kMaxSheetSide, "sheet width");
            height = in.Int(w[2], 1, kMaxSheetSide, "sheet height");
        } else if (key == "cells") {
            in.Count(w, 3, "cells WIDTH HEIGHT");
            if (cellW != 0) in.Fail("the cell size is given twice");
            cellW = in.Int(w[1], 1, kMaxSheetSide, "cell width");
            cellH = in.Int(w[2], 1, kMaxSheetSide, "cell height");
        } else if (key == "transparent") {
            in.Count(w, 2, "transparent CHAR");
            const char c = in.Key(w[1]);
            if (transparent || palette.count(c)) in.Fail("the key " + Quoted(c) + " is defined twice");
            transparent = c;
            // The one way white gets into the palette, as "colour" refuses it. Transparent pixels
            // are therefore exactly those drawn with this key, or left to it as the background.
            palette[c] = kWhite;
        } else if (key == "colour" || key == "color") {
            in.Count(w, 3, "colour CHAR RRGGBB");
            const char c = in.Key(w[1]);
            if (palette.count(c)) in.Fail("the key " + Quoted(c) + " is defined twice");
            const std::optional<Rgb> rgb = ParseHex(w[2]);
            if (!rgb) in.Fail("colour \"" + std::string(w[2]) + "\" is not six hex digits RRGGBB");
            if (*rgb == kWhite)
                in.Fail("pure white is the transparent colour; give " + Quoted(c) +
                        " an off-white such as fefefe, or declare it with \"transparent\"");
            palette[c] = *rgb;
        } else if (key == "background") {
            in.Count(w, 2, "background CHAR");
            // The key isn't looked up yet, so "background" may come before the line that gives its
            // colour; the check waits until the whole source is read.
            background = in.Key(w[1]);
        } else if (key == "frame" || key == "tile") {
            in.Count(w, 2, "frame NUMBER");
            // The frame's place and the number of rows to read both depend on these sizes. Neither
            // can change later, as a second "sheet" or "cells" line is an error.
            if (width == 0 || cellW == 0) in.Fail("\"sheet\" and \"cells\" must come before the first frame");
            const int perRow = width / cellW;
            // The frame number is divided by `perRow` below and again when painting, so zero must
            // be stopped here.
            if (perRow == 0) in.Fail("the cells are wider than the sheet");
            Frame f{in.Int(w[1], 0, 1 << 20, "frame number"), {}};
            if ((f.number / perRow + 1) * cellH > height)
                in.Fail("frame " + std::to_string(f.number) + " lies outside the " + std::to_string(width) + "x" +
                        std::to_string(height) + " sheet");
            if (!seen.insert(f.number).second) in.Fail("frame " + std::to_string(f.number) + " is drawn twice");
            for (int r = 0; r < cellH; ++r) {
                if (in.AtEnd())
                    in.FailAtEnd("frame " + std::to_string(f.number) + " ends after " + std::to_string(r) + " of " +
                                 std::to_string(cellH) + " rows");
                // A frame's rows follow its directive directly: a blank or comment line among them
                // is taken as a row and judged by its length and characters.
                const std::string_view row = TrimRight(in.Take());
                if (static_cast<int>(row.size()) != cellW)
                    in.Fail("row " + std::to_string(r) + " of frame " + std::to_string(f.number) + " has " +
                            std::to_string(row.size()) + " characters, expected " + std::to_string(cellW));
                for (std::size_t i = 0; i < row.size(); ++i)
                    if (!palette.count(row[i]))
                        in.Fail("unknown character " + Quoted(row[i]) + " in column " + std::to_string(i) +
                                " (define it with \"colour\" before the frame)");
                f.rows.emplace_back(row);
            }
            frames.push_back(std::move(f));
        } else {
            in.Fail("unknown directive \"" + std::string(key) + "\"");
        }
    }
    if (width == 0) in.FailAtEnd("no \"sheet WIDTH HEIGHT\" line");
    if (cellW == 0) in.FailAtEnd("no \"cells WIDTH HEIGHT\" line");
    // Without a "background" line the transparent key fills the gaps. That key is in the palette
    // already, so the colour check below can fail only for an explicit background.
    const std::optional<char> bg = background ? background : transparent;
    if (!bg) in.FailAtEnd("no \"transparent\" or \"background\" character for the pixels outside the frames");
    if (!palette.count(*bg)) in.FailAtEnd("the background character " + Quoted(*bg) + " has no colour");

    Bitmap sheet(width, height);
    // Fills everything first, so cells without a frame keep the background, as does any strip too
    // narrow for a whole cell: a sheet 70 wide with cells 16 wide has 4 columns and 6 pixels left
    // over.
    sheet.fill(palette.at(*bg));
    const int perRow = width / cellW;
    for (const Frame& f : frames) {
        // Frames are numbered along the rows from the top left. With 4 cells of 16x16 in a row,
        // frame 5 is in column 1 of row 1, at pixel 16, 16.
        const int x0 = (f.number % perRow) * cellW;
        const int y0 = (f.number / perRow) * cellH;
        for (int y = 0; y < cellH; ++y)
            for (int x = 0; x < cellW; ++x)
                sheet.set_pixel(x0 + x, y0 + y,
                                palette.at(f.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
    }
    return sheet;
}

namespace {

// A width of 0 means that no "stage" line has been read, as ReadStageHeader accepts nothing below
// 16. The readers of marks and things test it before they use the size as a range.
struct StageHeader {
    int width = 0, height = 0;
    std::map<char, std::int32_t> legend;
    StageMarks marks;
    std::optional<std::string> name;
};

// "name TEXT": the rest of the line, as a Tiled map's "name" property may be.
void ReadName(Reader& in, const std::vector<std::string_view>& w, StageHeader& h) {
    if (h.name) in.Fail("the name is given twice");
    // From the first word after "name" to the end of the last: the spaces between words as written.
    std::string_view name;
    if (w.size() > 1) {
        const char* end = w.back().data() + w.back().size();
        // All words are views into one line, so the span from the second word's start to the last
        // word's end keeps the inner spacing: "name Old  Mill" keeps its two spaces, while blanks
        // at the line's end are dropped.
        name = std::string_view(w[1].data(), static_cast<std::size_t>(end - w[1].data()));
    }
    if (const std::optional<std::string> problem = StageNameProblem(name)) in.Fail("the name " + *problem);
    h.name = std::string(name);
}

// How far left of or above the stage a goal may begin, and how wide or high it may be. A start or
// a thing can't have a negative position.
constexpr int kMaxMarkPixel = static_cast<int>(kMaxStageSide);

// "start X Y": the hero's feet, inside the stage (its right and bottom edges included, as in a
// Tiled map).
void ReadStart(Reader& in, const std::vector<std::string_view>& w, StageHeader& h) {
    in.Count(w, 3, "start X Y");
    if (h.width == 0) in.Fail("\"stage WIDTH HEIGHT\" must come before the start");
    if (h.marks.start) in.Fail("the start is given twice");
    h.marks.start = StagePoint{in.Int(w[1], 0, h.width, "the start's x"), in.Int(w[2], 0, h.height, "the start's y")};
}

// "goal X Y" (a point) or "goal X Y W H" (a rectangle), touching the stage.
void ReadGoal(Reader& in, const std::vector<std::string_view>& w, StageHeader& h) {
    if (w.size() != 3 && w.size() != 5) in.Fail("expected \"goal X Y\" or \"goal X Y WIDTH HEIGHT\"");
    if (h.width == 0) in.Fail("\"stage WIDTH HEIGHT\" must come before the goal");
    if (h.marks.goal) in.Fail("the goal is given twice");
    Rect goal{in.Int(w[1], -kMaxMarkPixel, h.width, "the goal's x"),
              in.Int(w[2], -kMaxMarkPixel, h.height, "the goal's y"), 0, 0};
    if (w.size() == 5) {
        goal.w = in.Int(w[3], 0, kMaxMarkPixel, "the goal's width");
        goal.h = in.Int(w[4], 0, kMaxMarkPixel, "the goal's height");
    }
    // The far edge may just touch the stage: x -8 with width 8 ends at 0 and is accepted, with
    // width 7 it ends at -1 and is refused. For a point, with no width or height, this refuses any
    // negative position.
    if (goal.x + goal.w < 0 || goal.y + goal.h < 0) in.Fail("the goal lies outside the stage");
    h.marks.goal = goal;
}

// "gem X Y" and the other points, "walker X Y left|right", "spikes X Y W H": wholly inside the
// stage.
void ReadThing(Reader& in, const std::vector<std::string_view>& w, ThingKind kind, StageHeader& h) {
    if (h.width == 0) in.Fail("\"stage WIDTH HEIGHT\" must come before the things");
    const std::string name = ThingKindName(kind);
    StageThing thing{kind, Rect{}, false};
    if (kind == ThingKind::Spikes) {
        in.Count(w, 5, "spikes X Y WIDTH HEIGHT");
        thing.area =
            Rect{in.Int(w[1], 0, h.width, "the spikes' x"), in.Int(w[2], 0, h.height, "the spikes' y"),
                 in.Int(w[3], 1, h.width, "the spikes' width"), in.Int(w[4], 1, h.height, "the spikes' height")};
    } else if (kind == ThingKind::Walker) {
        in.Count(w, 4, "walker X Y left|right");
        thing.area =
            Rect{in.Int(w[1], 0, h.width, "the walker's x"), in.Int(w[2], 0, h.height, "the walker's y"), 0, 0};
        if (w[3] != "left" && w[3] != "right") in.Fail("a walker's direction is left or right");
        thing.startsRight = w[3] == "right";
    } else {
        in.Count(w, 3, (name + " X Y").c_str());
        thing.area = Rect{in.Int(w[1], 0, h.width, "the thing's x"), in.Int(w[2], 0, h.height, "the thing's y"), 0, 0};
    }
    // The ranges above judge each number by itself, so spikes at the stage's right edge with a
    // width of 1 get this far. ThingProblem is given the whole thing together with the stage's
    // size.
    if (const std::optional<std::string> problem = ThingProblem(thing, h.width, h.height))
        in.Fail(DescribeThing(thing) + ": " + *problem);
    // Tested before the thing is added, so the list can reach kMaxStageThings but not pass it.
    if (h.marks.things.size() == kMaxStageThings)
        in.Fail("more than " + std::to_string(kMaxStageThings) + " things; a stage holds at most that many");
    h.marks.things.push_back(thing);
}

// Reads the directives up to "grid" (or to the end when `untilGrid` finds none).
StageHeader ReadStageHeader(Reader& in, bool requireGrid) {
    // Directives may come in any order, except that "stage" must precede the start, the goal and
    // the things, which are checked against its size. On return after "grid", the reader stands at
    // the first grid row.
    StageHeader h;
    std::vector<std::string_view> w;
    while (in.NextDirective(w)) {
        const std::string_view key = w[0];
        if (key == "stage") {
            in.Count(w, 3, "stage WIDTH HEIGHT");
            if (h.width != 0) in.Fail("the stage size is given twice");
            h.width = in.Int(w[1], 16, static_cast<int>(kMaxStageSide), "stage width");
            h.height = in.Int(w[2], 16, static_cast<int>(kMaxStageSide), "stage height");
            // Each side may be within its limit while the product is not; it is worked out in 64
            // bits so that it can't overflow an int.
            if (std::int64_t{h.width} * h.height > kMaxStagePixels) in.Fail("the stage is too large");
        } else if (key == "tile") {
            in.Count(w, 3, "tile CHAR NUMBER");
            const char c = in.Key(w[1]);
            if (h.legend.count(c)) in.Fail("the key " + Quoted(c) + " is defined twice");
            // Any int is a valid cell value, negative ones included, and several characters may
            // stand for the same value.
            h.legend[c] = in.Int(w[2], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "cell value");
        } else if (key == "name") {
            ReadName(in, w, h);
        } else if (key == "start") {
            ReadStart(in, w, h);
        } else if (key == "goal") {
            // The word must also equal the kind's own name, so no other spelling that
            // ThingKindNamed might accept gets into a source.
            ReadGoal(in, w, h);
        } else if (const std::optional<ThingKind> kind = ThingKindNamed(key); kind && key == ThingKindName(*kind)) {
            ReadThing(in, w, *kind, h);
        } else if (key == "grid") {
            in.Count(w, 1, "grid");
            return h;
        } else {
            in.Fail("unknown directive \"" + std::string(key) + "\"");
        }
    }
    // Reached only when the text ends without a "grid" line, which is an error for a stage but not
    // for a legend.
    if (requireGrid) in.FailAtEnd("no \"grid\" line");
    return h;
}

} // namespace

StageSource ParseStageSource(std::string_view text, const std::string& name) {
    Reader in(text, name);
    const StageHeader h = ReadStageHeader(in, true);
    if (h.width == 0) in.Fail("\"stage WIDTH HEIGHT\" must come before the grid");
    // Division drops a partial cell: with cells of 16, a width of 100 gives 6 columns. The stage
    // keeps its width of 100 all the same, and StageToText writes that figure back.
    const int columns = h.width / kTileSize;
    const int rows = h.height / kTileSize;
    MapData stage{h.width, h.height, TileMap(columns, rows)};
    for (int r = 0; r < rows; ++r) {
        if (in.AtEnd())
            in.FailAtEnd("the grid ends after " + std::to_string(r) + " of " + std::to_string(rows) + " rows");
        // Each line after "grid" is a row, with none skipped: a '#' at its start is a cell, and a
        // blank line fails for its length.
        const std::string_view row = TrimRight(in.Take());
        if (static_cast<int>(row.size()) != columns)
            in.Fail("grid row " + std::to_string(r) + " has " + std::to_string(row.size()) + " cells, expected " +
                    std::to_string(columns));
        for (int c = 0; c < columns; ++c) {
            const char ch = row[static_cast<std::size_t>(c)];
            const auto it = h.legend.find(ch);
            if (it == h.legend.end())
                in.Fail("unknown character " + Quoted(ch) + " in column " + std::to_string(c) +
                        " (define it with \"tile\" before the grid)");
            stage.map.at(c, r) = it->second;
        }
    }
    std::vector<std::string_view> w;
    // Blank lines and comments may follow the grid; any other line is an error, which catches a
    // grid with more rows than the stage's height calls for.
    if (in.NextDirective(w)) in.Fail("text after the last grid row");
    return StageSource{std::move(stage), h.marks, h.name};
}

std::map<char, std::int32_t> ParseStageLegend(std::string_view text, const std::string& name) {
    Reader in(text, name);
    // Reading stops at "grid", so the rows below it aren't checked, and a text of "tile" lines
    // alone will do. The directives before it must still be valid, since they go through the same
    // reader as a stage's.
    return ReadStageHeader(in, false).legend;
}

std::string StageToText(const MapData& stage, const std::map<char, std::int32_t>& legend, const StageMarks& marks,
                        const std::optional<std::string>& name) {
    // Works in two passes over the map: the first settles a character for each cell value, the
    // second writes the grid with them. The "tile" lines must come before the grid, so the
    // characters have to be known before any row is written.
    std::map<std::int32_t, char> key;
    std::set<char> used;
    for (const auto& [c, v] : legend)
        if (!key.count(v)) {
            key[v] = c;
            used.insert(c);
        }
    std::vector<std::int32_t> order; // values given a character here, in order of appearance
    // The empty cell gets '.' even if the map has none, unless the legend already names that value
    // or uses the dot. If only the dot is taken, the empty cell draws a character from the pool
    // when it is first met.
    if (!key.count(kEmptyCell) && !used.count('.')) {
        key[kEmptyCell] = '.';
        used.insert('.');
        order.push_back(kEmptyCell);
    }
    // With '.', these are the 94 visible ASCII characters that Key accepts, so whatever is drawn
    // from here can be read back. Without a legend there is room for 93 values besides the empty
    // cell. The '#' can serve, because a "tile" line doesn't start with it and grid rows aren't
    // searched for comments.
    static constexpr std::string_view kPool =
        "#=%@&*+~^:;!?$0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ<>[]{}()|/\\_-',`\"";
    std::size_t next = 0;
    const TileMap& map = stage.map;
    for (int r = 0; r < map.rows(); ++r)
        for (int c = 0; c < map.columns(); ++c) {
            const std::int32_t v = map.at(c, r);
            // A value keeps the character it got first. Without a legend, a map starting with the
            // empty cell, 3, 7 and 3 is written ".#=#".
            if (key.count(v)) continue;
            while (next < kPool.size() && used.count(kPool[next])) ++next;
            if (next == kPool.size()) throw std::runtime_error("the stage uses too many different tile numbers");
            key[v] = kPool[next];
            used.insert(kPool[next]);
            order.push_back(v);
        }

    std::ostringstream out;
    out << "# " << map.columns() << " columns by " << map.rows() << " rows of 16x16 cells\n";
    if (name) out << "name " << *name << "\n";
    // Must come before the start, goal and things, which ReadStageHeader refuses until it knows
    // the stage's size.
    out << "stage " << stage.width << ' ' << stage.height << "\n";
    for (const auto& [c, v] : legend) out << "tile " << c << ' ' << v << "\n";
    for (std::int32_t v : order) out << "tile " << key.at(v) << ' ' << v << "\n";
    if (marks.start) out << "start " << marks.start->x << ' ' << marks.start->y << "\n";
    if (const std::optional<Rect>& goal = marks.goal) {
        out << "goal " << goal->x << ' ' << goal->y;
        // A goal without width and height is written in its short form, which ReadGoal reads back
        // as the same point. If either is nonzero both are written, as three numbers would be
        // refused.
        if (goal->w != 0 || goal->h != 0) out << ' ' << goal->w << ' ' << goal->h;
        out << "\n";
    }
    for (const StageThing& thing : marks.things) {
        out << ThingKindName(thing.kind) << ' ' << thing.area.x << ' ' << thing.area.y;
        // Spikes alone carry a size and walkers alone a direction; these are the forms ReadThing
        // demands for each kind.
        if (thing.kind == ThingKind::Spikes) out << ' ' << thing.area.w << ' ' << thing.area.h;
        if (thing.kind == ThingKind::Walker) out << (thing.startsRight ? " right" : " left");
        out << "\n";
    }
    out << "grid\n";
    for (int r = 0; r < map.rows(); ++r) {
        std::string row;
        // The lookup can't fail: the first pass went over these same cells and gave every value a
        // character.
        for (int c = 0; c < map.columns(); ++c) row += key.at(map.at(c, r));
        out << row << "\n";
    }
    return out.str();
}

} // namespace kelvane
