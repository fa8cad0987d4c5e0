// Fuzz target for the stage maker's model: the input is a sequence of operations on one
// StageEditor. After each, the editor's image is a fresh RenderStage of its stage, the block it
// tells a host to show again brings a host's copy of the image up to date, the stage is one the
// game plays with every cell empty or a tile of the sheet, and a refused operation has changed
// nothing, its history included; a resize is refused exactly when ResizeProblem said it would
// be, and a stroke cancelled leaves the stage, and what Undo and Redo have, as the stroke found
// them. At the end, undoing every step gives back the first stage and
// its image, and redoing them all the last.
//
// Each operation is a byte (its number below, modulo their count) and its arguments: a cell's
// column and row, a mark's place, a goal's size and a resize's count as 16-bit numbers, a tile
// and a block's size as 8-bit ones, all signed and little-endian; a resize's side is a byte
// (modulo 4: left, right, top, bottom). Bytes missing at the end read as 0.
//   0 Paint(c, r, tile)   1 Erase(c, r)   2 Fill(c, r, columns, rows, tile)   3 Pick(c, r)
//   4 PlaceStart(x, y)    5 RemoveStart   6 PlaceGoal(x, y, w, h)              7 RemoveGoal
//   8 Resize(side, count) 9 New           10 Reset   11 BeginStroke   12 EndStroke
//   13 Undo               14 Redo         15 CancelStroke
//   16 PlaceThing(kind, x, y, w, h, right)  17 RemoveThingAt(x, y)
// (a thing's kind is a byte modulo 5, its direction a byte's lowest bit)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "game/player_stage.hpp"
#include "game/stage.hpp"
#include "game/stage_editor.hpp"
#include "gfx/error.hpp"

namespace {

using namespace kelvane;

// A sheet whose every pixel differs from its neighbours', 16 x 2 tiles and a part row under them
// (tiles 32 to 47 only partly on it, so not tiles the editor lets a cell hold).
Bitmap Sheet() {
    Bitmap b(256, 40);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.set_pixel(x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + 1), 0x80});
    return b;
}

// The smallest stage, 16 x 14 tiles, with 7 and 5 pixels past its last whole column and row (as a
// stage data file may have): a floor on the last two rows and a few tiles above.
MapData BuiltIn() {
    MapData stage;
    stage.width = 16 * kTileSize + 7;
    stage.height = 14 * kTileSize + 5;
    stage.map = TileMap(16, 14);
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 14; ++r) stage.map.at(c, r) = r >= 12 ? 1 : (c * 7 + r) % 11 == 0 ? 20 : kEmptyCell;
    return stage;
}

// The stage the editor holds. Its image is checked against a fresh render after every operation,
// so the stage alone tells whether anything changed.
struct Snapshot {
    std::int32_t width, height;
    TileMap map;
    StageMarks marks;
    bool operator==(const Snapshot& o) const {
        return width == o.width && height == o.height && map == o.map && marks == o.marks;
    }
};
Snapshot Snap(const StageEditor& e) { return Snapshot{e.Stage().width, e.Stage().height, e.Stage().map, e.Marks()}; }

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    int S8() { return static_cast<std::int8_t>(U8()); }
    int S16() {
        const int low = U8();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | U8() << 8));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// What one input may draw: once the fresh renders have drawn this many pixels (a whole new image
// counting four times, for its new memory), the rest of the input is left unread. Under the
// sanitizers a render of the largest stage, 4 Mi pixels, takes tens of milliseconds and a whole
// new image of it hundreds: unbounded, a long input on a large stage would take seconds, and
// the fuzzer would try few inputs. On the first stage some 550 operations reach it, on New's some
// 290, on the largest stage a few (growing to it and some refusals).
constexpr std::int64_t kMostPixelsDrawn = std::int64_t{32} << 20;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Bitmap sheet = Sheet();
    static const MapData builtIn = BuiltIn();
    StageEditor editor(sheet, builtIn);
    // The harness's pictures keep their memory from one input to the next: new memory is slow
    // under the sanitizers.
    static Bitmap firstImage, lastImage, shown, fresh;
    const Snapshot first = Snap(editor);
    firstImage = editor.Image();
    // What a host shows: the image as the blocks TakeImageChange names have brought it.
    shown = editor.Image();
    editor.TakeImageChange();

    // The open stroke's start: the stage, and whether there was a step to undo and one to redo.
    std::optional<Snapshot> strokeStart;
    bool strokeCouldUndo = false, strokeCouldRedo = false;
    Snapshot drawnStage{-1, -1, {}, {}};
    std::int64_t drawn = 0;
    Bytes in(data, size);
    while (!in.empty() && drawn < kMostPixelsDrawn) {
        const Snapshot before = Snap(editor);
        const bool couldUndo = editor.CanUndo(), couldRedo = editor.CanRedo();
        EditRefusal refusal;
        const unsigned op = in.U8() % 18;
        switch (op) {
        case 0: {
            const int c = in.S16(), r = in.S16();
            refusal = editor.Paint(c, r, in.S8());
            break;
        }
        case 1: {
            const int c = in.S16();
            refusal = editor.Erase(c, in.S16());
            break;
        }
        case 2: {
            const int c = in.S16(), r = in.S16(), w = in.S8(), h = in.S8();
            refusal = editor.Fill(c, r, w, h, in.S8());
            break;
        }
        case 3: {
            const int c = in.S16(), r = in.S16();
            const std::optional<std::int32_t> tile = editor.Pick(c, r);
            Check(tile.has_value() == editor.Stage().map.contains(c, r));
            if (tile) Check(*tile == editor.Stage().map.at(c, r));
            break;
        }
        case 4: {
            const int x = in.S16();
            refusal = editor.PlaceStart(StagePoint{x, in.S16()});
            break;
        }
        case 5: refusal = editor.RemoveStart(); break;
        case 6: {
            const int x = in.S16(), y = in.S16(), w = in.S16();
            refusal = editor.PlaceGoal(Rect{x, y, w, in.S16()});
            break;
        }
        case 7: refusal = editor.RemoveGoal(); break;
        case 8: {
            const auto side = static_cast<StageSide>(in.U8() % 4);
            const int count = in.S16();
            const EditRefusal foreseen = editor.ResizeProblem(side, count);
            Check(Snap(editor) == before);
            refusal = editor.Resize(side, count);
            Check(foreseen == refusal);
            break;
        }
        case 9: editor.New(); break;
        case 10: editor.Reset(); break;
        case 11:
            if (!strokeStart) {
                strokeStart = before;
                strokeCouldUndo = couldUndo;
                strokeCouldRedo = couldRedo;
            }
            editor.BeginStroke();
            break;
        case 12: editor.EndStroke(); break;
        case 13: editor.Undo(); break;
        case 14: editor.Redo(); break;
        case 15:
            editor.CancelStroke();
            if (strokeStart)
                Check(Snap(editor) == *strokeStart && editor.CanUndo() == strokeCouldUndo &&
                      editor.CanRedo() == strokeCouldRedo);
            break;
        case 16: {
            const auto kind = static_cast<ThingKind>(in.U8() % kThingKinds);
            const int x = in.S16(), y = in.S16(), w = in.S16(), h = in.S16();
            refusal = editor.PlaceThing(
                StageThing{kind, Rect{x, y, kind == ThingKind::Spikes ? w : 0, kind == ThingKind::Spikes ? h : 0},
                           (in.U8() & 1) != 0});
            break;
        }
        case 17: {
            const int x = in.S16();
            refusal = editor.RemoveThingAt(x, in.S16());
            break;
        }
        }
        if (op >= 12 && op <= 15) strokeStart.reset(); // EndStroke, Undo, Redo and CancelStroke end a stroke
        if (refusal)
            Check(!refusal->empty() && Snap(editor) == before && editor.CanUndo() == couldUndo &&
                  editor.CanRedo() == couldRedo);

        // The stage drawn anew whenever it has changed; while it has not, the last drawing is its
        // fresh render still.
        const Snapshot after = Snap(editor);
        if (!(after == drawnStage)) {
            if (fresh.width() != after.width || fresh.height() != after.height) fresh.resize(after.width, after.height);
            RenderStage(fresh, after.map, editor.TileSheet());
            drawnStage = after;
        }
        Check(editor.Image() == fresh);
        const Rect change = editor.TakeImageChange();
        const Rect whole{0, 0, fresh.width(), fresh.height()};
        drawn += std::int64_t{fresh.width()} * fresh.height() * (change == whole ? 4 : 1);
        if (shown.width() != fresh.width() || shown.height() != fresh.height()) {
            Check(change == whole);
            shown = editor.Image();
        } else if (!change.empty()) {
            Check(change.x >= 0 && change.y >= 0 && change.x + change.w <= fresh.width() &&
                  change.y + change.h <= fresh.height());
            for (int y = change.y; y < change.y + change.h; ++y)
                for (int x = change.x; x < change.x + change.w; ++x) shown.set_pixel(x, y, fresh.pixel(x, y));
        }
        Check(shown == fresh);
        try {
            CheckPlayerStage(editor.ToPlayerStage("edited"));
        } catch (const DataFileError&) {
            __builtin_trap();
        }
        Check(!StageTileProblem(editor.Stage().map, editor.TileCount()));
    }

    const Snapshot last = Snap(editor);
    lastImage = editor.Image();
    int steps = 0;
    while (editor.Undo()) ++steps;
    Check(Snap(editor) == first && editor.Image() == firstImage);
    for (int k = 0; k < steps; ++k) Check(editor.Redo());
    Check(Snap(editor) == last && editor.Image() == lastImage);
    return 0;
}
