// The stage maker's model: its operations and their refusals, undo and redo, resizing with the
// marks, the stage image kept cell by cell, and the edited stage out to files and back.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/stage.hpp"
#include "game/stage_editor.hpp"
#include "game_fixture.hpp"
#include "gfx/error.hpp"
#include "host/stage_editor_io.hpp"
#include "host/stage_file.hpp"

namespace kelvane::testing {
namespace {

// A sheet whose every pixel says where it lies, none of them black, 16 x 2 tiles and a half row
// under them (tiles 32 to 47 only partly inside).
Bitmap CodedSheet() {
    // The sheet is 256 pixels wide and 40 high, so x and y + 1 both fit in a byte. Blue stays at
    // 0x80 in every pixel, which is why none comes out black and a drawn tile can't be mistaken
    // for an untouched part of the image.
    Bitmap b(256, 40);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.set_pixel(x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + 1), 0x80});
    return b;
}

// The whole stage drawn from scratch, the independent picture every editor image must equal.
Bitmap Rendered(const MapData& stage, const Bitmap& sheet) {
    // A new bitmap for each call, so nothing an earlier render left behind can hide a cell that
    // the editor forgot to redraw or to clear.
    Bitmap image(stage.width, stage.height);
    RenderStage(image, stage.map, sheet);
    return image;
}

// Each call builds a fresh editor on the 32 x 14 flat stage, 512 x 224 pixels, with no marks and
// nothing to undo. The tests count on this when they compare with a second FlatEditor().
StageEditor FlatEditor() { return StageEditor(TileSheet(), StageFromText(FlatStage())); }

// What an edit can change and an undo must bring back: the size, the grid and the marks. The image
// is left out and has its own comparisons with Rendered. The defaulted comparison goes member by
// member, so a new member is compared without further work.
struct Snapshot {
    std::int32_t width, height;
    TileMap map;
    StageMarks marks;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
// Copies the values out of the editor, so a snapshot keeps the old state while the editor goes on
// changing.
Snapshot Snap(const StageEditor& e) { return Snapshot{e.Stage().width, e.Stage().height, e.Stage().map, e.Marks()}; }

} // namespace

// One image is kept alive through all the edits and patched a cell at a time, while its rival is
// drawn anew after each edit. An old pixel left in a cell that became empty, or a tile spilling
// into a neighbour, makes the two differ.
TEST(RenderCell, RedrawingTheChangedCellsGivesTheWholeRenderAfterRandomEdits) {
    const Bitmap sheet = CodedSheet();
    // 7 x 5 cells in an image with a strip past the last whole column and row, which stays black.
    TileMap map(7, 5);
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 5; ++r) map.at(c, r) = kEmptyCell;
    // 117 x 89 pixels: the seven columns end at x = 112 and the five rows at y = 80, leaving 5 and
    // 9 pixels that belong to no cell.
    Bitmap image(7 * 16 + 5, 5 * 16 + 9);
    RenderStage(image, map, sheet);
    // A fixed seed, so that a failing edit number can be met again on the next run.
    std::mt19937 random(7);
    for (int edit = 0; edit < 300; ++edit) {
        // The tile drawn below runs from -1 to 48. Tile 33, for one, starts at y = 32 and has only
        // 8 of its 16 rows on the sheet; tile 48 would start at y = 48, wholly under the sheet.
        const int c = static_cast<int>(random() % 7), r = static_cast<int>(random() % 5);
        // Empty cells, whole tiles and tiles cut short by the sheet's edge.
        map.at(c, r) = static_cast<std::int32_t>(random() % 50) - 1;
        RenderCell(image, map, sheet, c, r);
        // Column c + 7 is 7 to 13, past the map's last column 6. Column 7 would start at x = 112,
        // inside the image, so a cell drawn there would show up in the black strip and fail the
        // comparison.
        RenderCell(image, map, sheet, c + 7, r); // outside the map: nothing
        Bitmap whole(image.width(), image.height());
        RenderStage(whole, map, sheet);
        // ASSERT and not EXPECT: the image carries every earlier edit, so after one wrong cell all
        // later comparisons could fail for the same reason.
        ASSERT_TRUE(image == whole) << "after edit " << edit << " of cell " << c << "," << r;
    }
}

// TakeImageChange hands over the block changed since the last call and empties it, so a caller
// redraws each change once. The first half pins that block for single edits; the second checks the
// pixels themselves over a long random run.
TEST(StageEditor, EveryEditLeavesTheImageOfAWholeRenderAndTellsTheBlockItChanged) {
    StageEditor editor = FlatEditor();
    EXPECT_EQ(editor.TakeImageChange(), (Rect{0, 0, 512, 224})); // all of it, the first time
    EXPECT_TRUE(editor.TakeImageChange().empty());

    ASSERT_FALSE(editor.Paint(3, 4, 17));
    // Cell (3, 4) begins at pixel 3 * 16 = 48, 4 * 16 = 64 and is one tile in size.
    EXPECT_EQ(editor.TakeImageChange(), (Rect{48, 64, 16, 16}));
    ASSERT_FALSE(editor.Paint(3, 4, 17)); // the tile it holds: nothing to redraw
    EXPECT_TRUE(editor.TakeImageChange().empty());
    // Two edits before the next take. Cell (5, 12) covers x 80 to 96 and y 192 to 208, cell (1, 9)
    // x 16 to 32 and y 144 to 160; the one rectangle around both runs from (16, 144) to (96, 208),
    // which is 80 x 64.
    ASSERT_FALSE(editor.Erase(5, 12));
    ASSERT_FALSE(editor.Paint(1, 9, 0));
    EXPECT_EQ(editor.TakeImageChange(), (Rect{16, 144, 80, 64})); // both cells
    ASSERT_FALSE(editor.Resize(StageSide::Right, 2));
    // A resize reports the whole image at its new size, 34 * 16 = 544 wide, as the picture itself
    // has become a different one.
    EXPECT_EQ(editor.TakeImageChange(), (Rect{0, 0, 544, 224}));

    std::mt19937 random(11);
    for (int step = 0; step < 400; ++step) {
        // Columns run from -2 to 37, rows from -2 to 15 and tiles from -1 to 32, so some of the
        // edits miss the stage or name a tile past the sheet's last, 31. Their refusals are not
        // looked at here; a refused edit must leave the image right as well.
        const int c = static_cast<int>(random() % 40) - 2, r = static_cast<int>(random() % 18) - 2;
        const auto tile = static_cast<std::int32_t>(random() % 34) - 1;
        // Half of the steps paint, since four of the eight values fall to the default. The others
        // share the rest evenly, so undo and redo meet resizes as well as tile edits.
        switch (random() % 8) {
        case 0: editor.Fill(c, r, 1 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 3), tile); break;
        case 1: editor.Undo(); break;
        case 2: editor.Redo(); break;
        // The cast takes the four sides to be numbered 0 to 3. Counts run from -2 to 2; a removal
        // that would go below the smallest stage is refused and the run goes on.
        case 3: editor.Resize(static_cast<StageSide>(random() % 4), static_cast<int>(random() % 5) - 2); break;
        default: editor.Paint(c, r, tile); break;
        }
        // Checked after every step, so the step number in the message is the one that broke the
        // image, and not merely the one where it was noticed.
        ASSERT_TRUE(editor.Image() == Rendered(editor.Stage(), editor.TileSheet())) << "after step " << step;
    }
}

// Each case gets an editor of its own and must be refused with a message that isn't empty, leaving
// the stage, the marks, the history and the pending image change as they were.
TEST(StageEditor, RefusesBadInputAndChangesNothing) {
    // Many of the numbers lie just past a limit. The stage is 32 columns wide, so -17 leaves 15
    // where 16 are needed; 14 rows and 51 more make 65 where 64 are allowed; 32 columns and 993
    // more make 1025 where 1024 are. The INT32_MAX fill and the INT32_MIN removal would overflow
    // if simply added to a position or a size.
    const std::vector<std::pair<const char*, std::function<EditRefusal(StageEditor&)>>> cases = {
        {"paint left of the stage", [](StageEditor& e) { return e.Paint(-1, 0, 1); }},
        {"paint past the last column", [](StageEditor& e) { return e.Paint(32, 0, 1); }},
        {"paint below the last row", [](StageEditor& e) { return e.Paint(0, 14, 1); }},
        {"erase outside", [](StageEditor& e) { return e.Erase(0, -1); }},
        {"a tile beyond the sheet", [](StageEditor& e) { return e.Paint(0, 0, 32); }},
        {"a tile number below empty", [](StageEditor& e) { return e.Paint(0, 0, -2); }},
        {"a fill past the right edge", [](StageEditor& e) { return e.Fill(30, 0, 3, 1, 1); }},
        {"a fill at the end of the int range", [](StageEditor& e) { return e.Fill(31, 13, INT32_MAX, INT32_MAX, 1); }},
        {"a fill of no cells", [](StageEditor& e) { return e.Fill(0, 0, 0, 1, 1); }},
        {"a fill with a tile beyond the sheet", [](StageEditor& e) { return e.Fill(0, 0, 2, 2, 99); }},
        {"a start left of the stage",
         [](StageEditor& e) {
             return e.PlaceStart({-1, 100});
         }},
        {"a start below the stage",
         [](StageEditor& e) {
             // The stage is 224 pixels high and a start at y = 224 is still taken, so 225 is the
             // first one below.
             return e.PlaceStart({100, 225});
         }},
        {"a goal reaching past the right edge",
         [](StageEditor& e) {
             // 500 + 13 = 513, one pixel over the width of 512.
             return e.PlaceGoal({500, 0, 13, 16});
         }},
        {"a goal of negative height",
         [](StageEditor& e) {
             return e.PlaceGoal({10, 10, 16, -1});
         }},
        {"a goal above the stage",
         [](StageEditor& e) {
             // A goal of no size is allowed as a point, but the point itself must still lie on the
             // stage.
             return e.PlaceGoal({10, -1, 0, 0});
         }},
        {"narrower than the view", [](StageEditor& e) { return e.Resize(StageSide::Left, -17); }},
        {"lower than the view", [](StageEditor& e) { return e.Resize(StageSide::Bottom, -1); }},
        {"more rows than the limit", [](StageEditor& e) { return e.Resize(StageSide::Top, 51); }},
        {"more columns than the limit", [](StageEditor& e) { return e.Resize(StageSide::Right, 993); }},
        {"a huge removal", [](StageEditor& e) { return e.Resize(StageSide::Right, INT32_MIN); }},
        {"load a stage smaller than the view",
         [](StageEditor& e) {
             // 16 x 13 tiles: just wide enough, and one row short of the least height, 14.
             return e.Load({StageFromText(std::vector<std::string>(13, std::string(16, '.'))), {}, "s"});
         }},
        {"load a stage with its start outside",
         [](StageEditor& e) {
             return e.Load({StageFromText(FlatStage()), StageMarks{StagePoint{600, 0}, std::nullopt}, "s"});
         }},
        {"load a stage with a tile beyond the sheet",
         [](StageEditor& e) {
             MapData stage = StageFromText(FlatStage());
             stage.map.at(4, 4) = 32;
             return e.Load({stage, {}, "s"});
         }},
        {"load a stage whose grid does not fit its size",
         [](StageEditor& e) {
             MapData stage = StageFromText(FlatStage());
             // A width of 528 pixels calls for 33 columns while the grid still has 32. Fewer than
             // 16 extra pixels would be accepted, as they make no further whole column.
             stage.width += 16;
             return e.Load({stage, {}, "s"});
         }},
    };
    for (const auto& [name, op] : cases) {
        StageEditor editor = FlatEditor();
        // Gives the history exactly one step and the marks something to lose, so the checks below
        // can tell an untouched editor from one that was emptied or reset.
        ASSERT_FALSE(editor.PlaceGoal({480, 160, 16, 32}));
        const Snapshot before = Snap(editor);
        // A new editor reports its whole image as changed. Taking that first means that anything
        // reported after the refusal comes from the refused operation.
        editor.TakeImageChange();
        const EditRefusal refusal = op(editor);
        ASSERT_TRUE(refusal.has_value()) << name;
        EXPECT_FALSE(refusal->empty()) << name;
        EXPECT_TRUE(Snap(editor) == before) << name;
        EXPECT_TRUE(editor.TakeImageChange().empty()) << name;
        editor.Undo(); // only the goal was a step
        // If the refused operation had been recorded, a second step would remain after this one
        // undo.
        EXPECT_FALSE(editor.CanUndo()) << name;
    }
    // The messages are compared word for word because they name the offending cell or tile
    // together with the range that would have been taken.
    EXPECT_EQ(*FlatEditor().Paint(40, 3, 1), "the cell (40, 3) lies outside the stage, 32 x 14 tiles");
    EXPECT_EQ(*FlatEditor().Paint(0, 0, 32),
              "there is no tile 32: the tile sheet has tiles 0 to 31, and -1 is an empty cell");
    // The game's own stage with a tile the sheet has not (a sheet of one tile, the floor's tile 1).
    EXPECT_THROW(StageEditor(Bitmap(16, 16), StageFromText(FlatStage())), DataFileError);

    // At 1024 columns, 3 rows more are more tiles than a stage may have.
    StageEditor wide = FlatEditor();
    ASSERT_FALSE(wide.Resize(StageSide::Right, 992));
    const Snapshot before = Snap(wide);
    // 1024 x 17 is 17408 tiles. The columns and the rows are each within their own limit here, so
    // only the limit on the product, 16384, can refuse this.
    EXPECT_EQ(*wide.Resize(StageSide::Top, 3),
              "the stage is 1024 x 17 tiles, larger than the game supports: at most 1024 columns, 64 rows and 16384 "
              "tiles in all");
    EXPECT_TRUE(Snap(wide) == before);
}

// states[k] holds the editor after k steps, and states[0] before the first. Undo must walk this
// list backwards and redo forwards, one entry per call.
TEST(StageEditor, UndoAndRedoRetraceEveryStepAndAStrokeIsOne) {
    StageEditor editor = FlatEditor();
    std::vector<Snapshot> states{Snap(editor)};
    // The steps share one editor by reference and run in this order; several build on earlier
    // ones. RemoveStart needs the start placed before it, and New and Reset come last since they
    // replace the whole stage.
    const std::vector<std::function<EditRefusal()>> steps = {
        [&] { return editor.Paint(2, 3, 5); },
        [&] { return editor.Fill(4, 1, 3, 2, 7); },
        [&] { return editor.Erase(4, 12); },
        [&] {
            return editor.PlaceStart({100, 150});
        },
        [&] {
            return editor.PlaceGoal({32, 16, 16, 48});
        },
        [&] { return editor.Resize(StageSide::Left, 3); },
        [&] { return editor.Resize(StageSide::Bottom, 2); },
        [&] { return editor.RemoveStart(); },
        [&] {
            // Wrapped to return an empty refusal, so that New and Reset fit the same table as the
            // operations that can refuse.
            editor.New();
            return EditRefusal{};
        },
        [&] {
            editor.Reset();
            return EditRefusal{};
        },
    };
    for (const auto& step : steps) {
        ASSERT_FALSE(step());
        states.push_back(Snap(editor));
        // Two equal neighbours would make the undo check below pass even if the step had never
        // been recorded.
        ASSERT_FALSE(states.back() == states[states.size() - 2]) << "step " << states.size() - 1 << " changed nothing";
    }
    // Stops at k = 1, which compares with states[0]; the index is unsigned and must not go below
    // zero.
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(editor.Undo());
        ASSERT_TRUE(Snap(editor) == states[k - 1]) << "undoing step " << k;
    }
    // Undo and Redo answer false when there is nothing left to take, and do nothing else.
    EXPECT_FALSE(editor.Undo());
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(editor.Redo());
        ASSERT_TRUE(Snap(editor) == states[k]) << "redoing step " << k;
    }
    EXPECT_FALSE(editor.Redo());

    // A drag over many cells, painting some twice, is one step; a change after an undo forgets
    // what was undone.
    const Snapshot beforeStroke = Snap(editor);
    // From here until EndStroke the edits gather in one step. Without the pair each Paint would be
    // a step of its own, as in the first half of the test.
    editor.BeginStroke();
    for (int c = 0; c < 10; ++c) ASSERT_FALSE(editor.Paint(c, 5, 9));
    // Cell (3, 5) was painted 9 a moment ago. Undoing must give back what it held before the
    // stroke, not the 9 from the middle of it.
    ASSERT_FALSE(editor.Paint(3, 5, 10));
    ASSERT_TRUE(editor.Paint(99, 5, 9).has_value()); // a refusal does not end the stroke
    ASSERT_FALSE(editor.Paint(3, 6, 10));
    editor.EndStroke();
    const Snapshot afterStroke = Snap(editor);
    ASSERT_TRUE(editor.Undo());
    EXPECT_TRUE(Snap(editor) == beforeStroke);
    ASSERT_TRUE(editor.Redo());
    EXPECT_TRUE(Snap(editor) == afterStroke);
    // Puts the stroke on the redo side, so that the next paint has something to forget.
    ASSERT_TRUE(editor.Undo());
    ASSERT_FALSE(editor.Paint(0, 0, 1));
    EXPECT_FALSE(editor.CanRedo());
    ASSERT_TRUE(editor.Undo());
    EXPECT_TRUE(Snap(editor) == beforeStroke);

    // A stroke that changes nothing is no step; Undo ends an open stroke and takes it back whole.
    editor.BeginStroke();
    ASSERT_FALSE(editor.Paint(0, 13, 1)); // the tile the floor has
    editor.EndStroke();
    ASSERT_TRUE(editor.Undo());
    // The last real step is Reset, so this undo must land on the state after New. Had the stroke
    // been recorded, it would have used up the undo and left the stage as it was.
    EXPECT_TRUE(Snap(editor) == states[states.size() - 2]) << "an empty stroke was a step";
    ASSERT_TRUE(editor.Redo());
    editor.BeginStroke();
    ASSERT_FALSE(editor.Paint(1, 1, 2));
    ASSERT_FALSE(editor.Paint(2, 1, 2));
    // No EndStroke was called: Undo closes the stroke by itself and takes back both cells at once.
    ASSERT_TRUE(editor.Undo());
    EXPECT_TRUE(Snap(editor) == beforeStroke);

    // Forgetting the history keeps the stage, and undoing stops there, even in an open stroke.
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(editor.Undo());
    editor.BeginStroke();
    ASSERT_FALSE(editor.Paint(1, 1, 3));
    // Taken with the stroke still open and the cell (1, 1) already painted. Forgetting must keep
    // that paint and drop the way back to before it.
    const Snapshot kept = Snap(editor);
    editor.ForgetHistory();
    EXPECT_FALSE(editor.CanUndo() || editor.CanRedo());
    EXPECT_FALSE(editor.Undo());
    EXPECT_TRUE(Snap(editor) == kept);
    // A change made after the forgetting is undoable again, and its undo reaches back only to the
    // kept stage, not to the start of the old stroke.
    ASSERT_FALSE(editor.Paint(2, 1, 3));
    ASSERT_TRUE(editor.Undo());
    EXPECT_TRUE(Snap(editor) == kept);
}

// A stroke given up (a second finger came down) leaves the stage, the undo steps and the redo
// steps as they were before it began.
TEST(StageEditor, ACancelledStrokeLeavesNoStepAndKeepsWhatRedoHad) {
    StageEditor editor = FlatEditor();
    ASSERT_FALSE(editor.Paint(1, 1, 4));
    ASSERT_FALSE(editor.Paint(2, 1, 4));
    ASSERT_TRUE(editor.Undo()); // (2, 1) is there to redo
    const Snapshot before = Snap(editor);
    for (const int cells : {0, 1, 3}) { // a stroke that painted nothing, one cell, several
        editor.BeginStroke();
        for (int c = 0; c < cells; ++c) ASSERT_FALSE(editor.Paint(5 + c, 6, 9));
        editor.CancelStroke();
        EXPECT_TRUE(Snap(editor) == before) << cells;
        EXPECT_TRUE(editor.Image() == Rendered(editor.Stage(), editor.TileSheet())) << cells;
        EXPECT_TRUE(editor.CanRedo()) << cells;
    }
    ASSERT_TRUE(editor.Redo());
    EXPECT_EQ(editor.Pick(2, 1), 4);
    EXPECT_FALSE(editor.CanRedo());
    ASSERT_TRUE(editor.Undo());
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(editor.Pick(1, 1), kEmptyCell);
    EXPECT_FALSE(editor.Undo());

    // With nothing to redo before it, nothing is left to redo after it; an ended stroke is not
    // cancelled, and one cancelled is ended (later changes are steps of their own).
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(editor.Redo());
    const Snapshot painted = Snap(editor);
    editor.BeginStroke();
    ASSERT_FALSE(editor.Paint(7, 7, 3));
    editor.CancelStroke();
    EXPECT_TRUE(Snap(editor) == painted);
    EXPECT_FALSE(editor.CanRedo());
    editor.BeginStroke();
    ASSERT_FALSE(editor.Paint(7, 7, 3));
    editor.EndStroke();
    editor.CancelStroke();
    EXPECT_EQ(editor.Pick(7, 7), 3);
    ASSERT_FALSE(editor.Paint(8, 7, 3));
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(editor.Pick(7, 7), 3);
    ASSERT_TRUE(editor.Undo());
    EXPECT_TRUE(Snap(editor) == painted);
}

// A tile has art when any one pixel of it is not black, the empty cell's colour: the tiles of a
// sheet, each black but for one pixel at a corner of it, or wholly black. A stage holding a tile
// without art is still edited.
TEST(StageEditor, ATileHasArtWhenOnePixelOfItIsNotBlack) {
    Bitmap sheet(256, 32); // black
    const struct {
        std::int32_t tile;
        int x, y; // the one pixel not black, in the tile; -1: none
    } tiles[] = {{0, 0, 0}, {1, 15, 0}, {2, 0, 15}, {3, 15, 15}, {17, 15, 15}, {31, 0, 0}};
    for (const auto& t : tiles) sheet.set_pixel((t.tile % 16) * 16 + t.x, (t.tile / 16) * 16 + t.y, Rgb{0, 0, 1});
    const MapData flat = StageFromText(FlatStage());
    StageEditor editor(sheet, flat);
    std::vector<std::int32_t> art;
    for (std::int32_t t = -2; t <= 33; ++t)
        if (editor.TileHasArt(t)) art.push_back(t);
    EXPECT_EQ(art, (std::vector<std::int32_t>{0, 1, 2, 3, 17, 31}));

    MapData blank = flat;
    blank.map.at(3, 3) = 20;
    ASSERT_FALSE(editor.Load(PlayerStageData{blank, StageMarks{}, "blank.tmj"}));
    EXPECT_EQ(editor.Pick(3, 3), 20);
    ASSERT_FALSE(editor.Paint(4, 3, 21));
}

TEST(StageEditor, ResizingKeepsTilesAndMarksInPlace) {
    struct Case {
        const char* name;
        StageSide side;
        int count;
        std::int32_t width, height;
        int column, row;     // where the cell that was (5, 12) is now (none: -1)
        std::int32_t corner; // the tile now at (0, 0)
        int solid;           // how many cells hold a tile
        std::optional<StagePoint> start;
        std::optional<Rect> goal;
    };
    // The stage: 32 x 14, the floor rows 12 and 13 of tile 1, tile 2 at (5, 12) and (0, 0): 65
    // cells with a tile. The start at (40, 192), the goal a block over columns 28 to 30, rows 9 to
    // 11.
    const std::vector<Case> cases = {
        {"two columns on the left", StageSide::Left, 2, 544, 224, 7, 12, kEmptyCell, 65, StagePoint{72, 192},
         Rect{480, 144, 48, 48}},
        {"two columns on the right", StageSide::Right, 2, 544, 224, 5, 12, 2, 65, StagePoint{40, 192},
         Rect{448, 144, 48, 48}},
        {"three rows on top", StageSide::Top, 3, 512, 272, 5, 15, kEmptyCell, 65, StagePoint{40, 240},
         Rect{448, 192, 48, 48}},
        {"a row at the bottom", StageSide::Bottom, 1, 512, 240, 5, 12, 2, 65, StagePoint{40, 192},
         Rect{448, 144, 48, 48}},
        {"three columns off the left: the start clamped to the new edge", StageSide::Left, -3, 464, 224, 2, 12,
         kEmptyCell, 58, StagePoint{0, 192}, Rect{400, 144, 48, 48}},
        {"three columns off the right: the goal cut", StageSide::Right, -3, 464, 224, 5, 12, 2, 59, StagePoint{40, 192},
         Rect{448, 144, 16, 48}},
        {"four columns off the right: the goal gone", StageSide::Right, -4, 448, 224, 5, 12, 2, 57, StagePoint{40, 192},
         std::nullopt},
    };
    for (const Case& k : cases) {
        MapData stage = StageFromText(FlatStage());
        stage.map.at(5, 12) = 2;
        stage.map.at(0, 0) = 2;
        StageEditor editor = FlatEditor();
        ASSERT_FALSE(editor.Load({stage, StageMarks{StagePoint{40, 192}, Rect{448, 144, 48, 48}}, "s"})) << k.name;
        ASSERT_FALSE(editor.Resize(k.side, k.count)) << k.name;
        EXPECT_EQ(editor.Stage().width, k.width) << k.name;
        EXPECT_EQ(editor.Stage().height, k.height) << k.name;
        EXPECT_EQ(editor.Columns(), k.width / 16) << k.name;
        EXPECT_EQ(editor.Rows(), k.height / 16) << k.name;
        if (k.column >= 0) {
            EXPECT_EQ(editor.Pick(k.column, k.row), 2) << k.name;
        }
        EXPECT_EQ(editor.Pick(0, 0), k.corner) << k.name;
        int solid = 0;
        for (int c = 0; c < editor.Columns(); ++c)
            for (int r = 0; r < editor.Rows(); ++r) solid += *editor.Pick(c, r) != kEmptyCell;
        EXPECT_EQ(solid, k.solid) << k.name;
        EXPECT_EQ(editor.Marks().start, k.start) << k.name;
        EXPECT_EQ(editor.Marks().goal, k.goal) << k.name;
    }

    // Rows off the top move everything up; the start and the goal may end on the bottom edge.
    StageEditor editor = FlatEditor();
    ASSERT_FALSE(
        editor.Load({StageFromText(FlatStage()), StageMarks{StagePoint{40, 192}, Rect{448, 144, 48, 48}}, "s"}));
    ASSERT_FALSE(editor.Resize(StageSide::Top, 3));
    ASSERT_FALSE(editor.Resize(StageSide::Top, -2));
    EXPECT_EQ(editor.Stage().height, 240);
    EXPECT_EQ(editor.Pick(0, 13), 1);
    EXPECT_EQ(editor.Pick(0, 12), kEmptyCell);
    EXPECT_EQ(editor.Marks(), (StageMarks{StagePoint{40, 208}, Rect{448, 160, 48, 48}}));
    ASSERT_FALSE(editor.Resize(StageSide::Bottom, -1));
    EXPECT_EQ(editor.Marks(), (StageMarks{StagePoint{40, 208}, Rect{448, 160, 48, 48}}));
    EXPECT_EQ(editor.Pick(0, 13), 1);

    // A point goal stays while its point is on the stage, not on its right border.
    editor = FlatEditor();
    ASSERT_FALSE(editor.PlaceGoal({495, 100, 0, 0}));
    ASSERT_FALSE(editor.Resize(StageSide::Right, -1));
    EXPECT_EQ(editor.Marks().goal, (Rect{495, 100, 0, 0}));
    ASSERT_FALSE(editor.Resize(StageSide::Right, -1));
    EXPECT_EQ(editor.Marks().goal, std::nullopt);

    // A stage a few pixels past its last whole column keeps them.
    MapData wider = StageFromText(FlatStage());
    wider.width += 4;
    const PlayerStageData widerStage{wider, StageMarks{}, "s"};
    ASSERT_FALSE(editor.Load(widerStage));
    ASSERT_FALSE(editor.Resize(StageSide::Left, 2));
    EXPECT_EQ(editor.Stage().width, 548);
    EXPECT_EQ(editor.Columns(), 34);
}

// Cells and blocks at each edge of the 32 x 14 stage: the last column and row are on it, a block
// may end exactly there, and one cell past on any side is refused with the stage as it was.
TEST(StageEditor, CellsAndBlocksReachExactlyToEachEdge) {
    struct Cells {
        int column, row, columns, rows;
    };
    struct Case {
        const char* name;
        std::function<EditRefusal(StageEditor&)> op;
        // Decides which half of the checks a case goes through; the refusal text is set only where
        // this is empty.
        std::optional<Cells> changed; // the block now holding tile 5; nothing: refused
        const char* refusal = nullptr;
    };
    // The numbers are captured by value, as the parameters are gone by the time the returned
    // function is called. The table can then be read as positions and sizes alone.
    const auto fill = [](int c, int r, int w, int h) { return [=](StageEditor& e) { return e.Fill(c, r, w, h, 5); }; };
    const auto paint = [](int c, int r) { return [=](StageEditor& e) { return e.Paint(c, r, 5); }; };
    // The texts also fix which complaint comes first. A block whose first cell is off the stage,
    // such as the one from (32, 0), is refused for that cell and not for reaching past the edge.
    const std::vector<Case> cases = {
        {"paint the top-left cell", paint(0, 0), Cells{0, 0, 1, 1}},
        {"paint the last column", paint(31, 0), Cells{31, 0, 1, 1}},
        {"paint the last row", paint(0, 13), Cells{0, 13, 1, 1}},
        {"paint the bottom-right cell", paint(31, 13), Cells{31, 13, 1, 1}},
        {"paint above the last column", paint(31, -1), std::nullopt,
         "the cell (31, -1) lies outside the stage, 32 x 14 tiles"},
        {"paint left of the last row", paint(-1, 13), std::nullopt, "the cell (-1, 13) lies outside"},
        {"paint past the bottom-right cell", paint(32, 14), std::nullopt, "the cell (32, 14) lies outside"},
        {"a block to the last column", fill(30, 0, 2, 1), Cells{30, 0, 2, 1}},
        {"a block a column past it", fill(30, 0, 3, 1), std::nullopt,
         "the block of 3 x 1 cells from (30, 0) reaches past the stage, 32 x 14 tiles"},
        {"a block from the last column", fill(31, 4, 1, 2), Cells{31, 4, 1, 2}},
        {"a block from the last column, two wide", fill(31, 4, 2, 2), std::nullopt,
         "the block of 2 x 2 cells from (31, 4)"},
        {"a block to the last row", fill(3, 12, 1, 2), Cells{3, 12, 1, 2}},
        {"a block a row past it", fill(3, 12, 1, 3), std::nullopt,
         "the block of 1 x 3 cells from (3, 12) reaches past"},
        {"a block from the last row", fill(3, 13, 4, 1), Cells{3, 13, 4, 1}},
        {"a block from the last row, two high", fill(3, 13, 4, 2), std::nullopt,
         "the block of 4 x 2 cells from (3, 13)"},
        {"the bottom-right corner's block", fill(29, 11, 3, 3), Cells{29, 11, 3, 3}},
        {"the whole stage", fill(0, 0, 32, 14), Cells{0, 0, 32, 14}},
        {"the whole stage and a column", fill(0, 0, 33, 14), std::nullopt, "the block of 33 x 14 cells"},
        {"the whole stage and a row", fill(0, 0, 32, 15), std::nullopt, "the block of 32 x 15 cells"},
        {"one cell", fill(7, 7, 1, 1), Cells{7, 7, 1, 1}},
        {"no rows", fill(7, 7, 1, 0), std::nullopt, "a block to fill is at least one cell: 1 x 0 cells"},
        {"a negative width", fill(7, 7, -1, 1), std::nullopt, "a block to fill is at least one cell: -1 x 1 cells"},
        {"a block from left of the stage", fill(-1, 0, 2, 1), std::nullopt, "the cell (-1, 0) lies outside"},
        {"a block from above the stage", fill(0, -1, 1, 2), std::nullopt, "the cell (0, -1) lies outside"},
        {"a block from past the last column", fill(32, 0, 1, 1), std::nullopt, "the cell (32, 0) lies outside"},
        {"a block from past the last row", fill(0, 14, 1, 1), std::nullopt, "the cell (0, 14) lies outside"},
    };
    for (const Case& k : cases) {
        StageEditor editor = FlatEditor();
        const Snapshot before = Snap(editor);
        const EditRefusal refusal = k.op(editor);
        if (!k.changed) {
            ASSERT_TRUE(refusal.has_value()) << k.name;
            // Searches for a part of the message, so a case may give only the words that matter to
            // it. The text is null for accepted cases, which is why this must stay inside the
            // branch for refusals.
            EXPECT_NE(refusal->find(k.refusal), std::string::npos) << k.name << ": " << *refusal;
            EXPECT_TRUE(Snap(editor) == before) << k.name;
            continue;
        }
        ASSERT_EQ(refusal, std::nullopt) << k.name;
        const Cells& b = *k.changed;
        for (int c = 0; c < 32; ++c) {
            for (int r = 0; r < 14; ++r) {
                // Every cell of the stage is looked at, not just the block, so a fill that is one
                // too wide or that wraps into another column is caught.
                const bool inside = c >= b.column && c < b.column + b.columns && r >= b.row && r < b.row + b.rows;
                ASSERT_EQ(editor.Pick(c, r), inside ? 5 : before.map.at(c, r)) << k.name << " at " << c << "," << r;
            }
        }
        EXPECT_TRUE(editor.Image() == Rendered(editor.Stage(), editor.TileSheet())) << k.name;
    }

    // Pick answers on the stage, its last column and row included, and nothing a cell past.
    StageEditor editor = FlatEditor();
    ASSERT_FALSE(editor.Paint(31, 0, 7));
    ASSERT_FALSE(editor.Paint(0, 13, 8));
    EXPECT_EQ(editor.Pick(31, 0), 7);
    EXPECT_EQ(editor.Pick(0, 13), 8);
    EXPECT_EQ(editor.Pick(31, 13), 1);
    EXPECT_EQ(editor.Pick(0, 0), kEmptyCell);
    // Each pair is off by one in a single direction while its other coordinate is on the stage, so
    // each of the four bounds is tested alone.
    for (const auto& [c, r] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{32, 13}, std::pair{31, 14}})
        EXPECT_EQ(editor.Pick(c, r), std::nullopt) << c << "," << r;
    // The sheet's first and last tiles, and the empty cell, may be painted and filled.
    for (const std::int32_t tile : {0, 31, kEmptyCell}) {
        EXPECT_FALSE(editor.Paint(4, 4, tile)) << tile;
        EXPECT_FALSE(editor.Fill(5, 5, 2, 2, tile)) << tile;
        EXPECT_EQ(editor.Pick(4, 4), tile);
        // (6, 6) is the far corner of the 2 x 2 block from (5, 5), so it shows that the fill
        // reached its last cell.
        EXPECT_EQ(editor.Pick(6, 6), tile);
    }
}

// The start anywhere on the stage but its right and bottom borders, where the hero's frame never
// reaches, the goal wholly inside it; on those borders, or a pixel past any edge, is refused.
TEST(StageEditor, MarksLieOnTheStageUpToItsEdges) {
    struct Case {
        std::optional<StagePoint> start;
        std::optional<Rect> goal;
        bool taken;
    };
    const Case cases[] = {
        {StagePoint{0, 0}, std::nullopt, true},        {StagePoint{511, 0}, std::nullopt, true},
        {StagePoint{0, 223}, std::nullopt, true},      {StagePoint{511, 223}, std::nullopt, true},
        {StagePoint{512, 0}, std::nullopt, false},     {StagePoint{0, 224}, std::nullopt, false},
        {StagePoint{513, 0}, std::nullopt, false},     {StagePoint{0, 225}, std::nullopt, false},
        {StagePoint{-1, 224}, std::nullopt, false},    {StagePoint{512, -1}, std::nullopt, false},
        {std::nullopt, Rect{0, 0, 0, 0}, true},        {std::nullopt, Rect{511, 223, 0, 0}, true},
        {std::nullopt, Rect{512, 223, 0, 0}, false},   {std::nullopt, Rect{511, 224, 0, 0}, false},
        {std::nullopt, Rect{513, 224, 0, 0}, false},   {std::nullopt, Rect{512, 225, 0, 0}, false},
        {std::nullopt, Rect{0, 0, 512, 224}, true},    {std::nullopt, Rect{0, 0, 513, 224}, false},
        {std::nullopt, Rect{0, 0, 512, 225}, false},   {std::nullopt, Rect{496, 208, 16, 16}, true},
        {std::nullopt, Rect{497, 208, 16, 16}, false}, {std::nullopt, Rect{496, 209, 16, 16}, false},
        {std::nullopt, Rect{-1, 0, 16, 16}, false},    {std::nullopt, Rect{0, -1, 16, 16}, false},
        {std::nullopt, Rect{10, 10, -1, 16}, false},   {std::nullopt, Rect{10, 10, 16, -1}, false},
    };
    for (const Case& k : cases) {
        StageEditor editor = FlatEditor();
        const EditRefusal refusal = k.start ? editor.PlaceStart(*k.start) : editor.PlaceGoal(*k.goal);
        const std::string what = k.start ? "start " + std::to_string(k.start->x) + "," + std::to_string(k.start->y)
                                         : "goal " + std::to_string(k.goal->x) + "," + std::to_string(k.goal->y) + " " +
                                               std::to_string(k.goal->w) + "x" + std::to_string(k.goal->h);
        EXPECT_EQ(refusal.has_value(), !k.taken) << what;
        EXPECT_EQ(editor.Marks(), (k.taken ? StageMarks{k.start, k.goal} : StageMarks{})) << what;
        EXPECT_EQ(editor.CanUndo(), k.taken) << what;
    }
}

// The stage's size from 32 x 14 to each limit exactly and one past, on every side.
TEST(StageEditor, ResizingReachesEachLimitAndNoFurther) {
    struct Case {
        StageSide side;
        int count;
        int columns, rows; // after; 0: refused
    };
    const Case cases[] = {
        {StageSide::Left, -16, 16, 14},   {StageSide::Left, -17, 0, 0},  {StageSide::Right, -16, 16, 14},
        {StageSide::Right, -17, 0, 0},    {StageSide::Top, -1, 0, 0},    {StageSide::Bottom, -1, 0, 0},
        {StageSide::Left, 992, 1024, 14}, {StageSide::Left, 993, 0, 0},  {StageSide::Right, 992, 1024, 14},
        {StageSide::Right, 993, 0, 0},    {StageSide::Top, 50, 32, 64},  {StageSide::Top, 51, 0, 0},
        {StageSide::Bottom, 50, 32, 64},  {StageSide::Bottom, 51, 0, 0}, {StageSide::Top, 0, 32, 14},
    };
    for (const Case& k : cases) {
        StageEditor editor = FlatEditor();
        const std::string what = std::to_string(static_cast<int>(k.side)) + " by " + std::to_string(k.count);
        const EditRefusal foreseen = editor.ResizeProblem(k.side, k.count);
        EXPECT_EQ(Snap(editor), Snap(FlatEditor())) << what; // asking changes nothing
        const EditRefusal refusal = editor.Resize(k.side, k.count);
        EXPECT_EQ(foreseen, refusal) << what;
        if (k.columns == 0) {
            ASSERT_TRUE(refusal.has_value()) << what;
            EXPECT_EQ(editor.Columns(), 32) << what;
            EXPECT_EQ(editor.Rows(), 14) << what;
            EXPECT_FALSE(editor.CanUndo()) << what;
            continue;
        }
        ASSERT_EQ(refusal, std::nullopt) << what;
        EXPECT_EQ(editor.Columns(), k.columns) << what;
        EXPECT_EQ(editor.Rows(), k.rows) << what;
        EXPECT_EQ(editor.Stage().width, k.columns * 16) << what;
        EXPECT_EQ(editor.Stage().height, k.rows * 16) << what;
        EXPECT_EQ(editor.CanUndo(), k.count != 0) << what;
    }
    // At 1024 columns the rows may grow to the most tiles a stage has, 16384, and no further.
    StageEditor wide = FlatEditor();
    ASSERT_FALSE(wide.Resize(StageSide::Right, 992));
    EXPECT_TRUE(wide.Resize(StageSide::Bottom, 3).has_value());
    EXPECT_FALSE(wide.ResizeProblem(StageSide::Bottom, 2));
    EXPECT_TRUE(wide.ResizeProblem(StageSide::Bottom, 3).has_value());
    ASSERT_FALSE(wide.Resize(StageSide::Bottom, 2));
    EXPECT_EQ(wide.Rows(), 16);
    EXPECT_TRUE(wide.ResizeProblem(StageSide::Right, 1).has_value());
    EXPECT_TRUE(wide.Resize(StageSide::Top, 1).has_value());
    EXPECT_TRUE(wide.Resize(StageSide::Left, 1).has_value());

    // A size a stage may have, with marks the resize would leave where they may not be: a start in
    // the last column, put on the new last column, whose frame then touches the goal. Foreseen
    // alike; a column fewer on the left moves both and is taken.
    StageEditor marked = FlatEditor();
    ASSERT_FALSE(marked.PlaceGoal(Rect{470, 150, 24, 40}));
    ASSERT_FALSE(marked.PlaceStart(StagePoint{511, 208}));
    const Snapshot before = Snap(marked);
    const EditRefusal foreseen = marked.ResizeProblem(StageSide::Right, -1);
    ASSERT_TRUE(foreseen.has_value());
    EXPECT_EQ(marked.Resize(StageSide::Right, -1), foreseen);
    EXPECT_EQ(Snap(marked), before);
    EXPECT_EQ(marked.ResizeProblem(StageSide::Left, -1), std::nullopt);
    EXPECT_EQ(marked.Resize(StageSide::Left, -1), std::nullopt);
}

// Removing columns or rows under a mark: a start a pixel inside the new right or bottom border
// stays, one on it or past it moves to that pixel (a start on the left or top edge stays); a goal keeps what is left of
// it on the stage, and goes when nothing is, on every side.
TEST(StageEditor, ResizingKeepsMarksUpToTheNewEdge) {
    struct Case {
        const char* name;
        StageSide side;
        int count;
        StageMarks before, after;
    };
    // A 32 x 16 stage: 512 x 256 pixels.
    const auto start = [](int x, int y) { return StageMarks{StagePoint{x, y}, std::nullopt}; };
    const auto goal = [](int x, int y, int w, int h) { return StageMarks{std::nullopt, Rect{x, y, w, h}}; };
    const std::vector<Case> cases = {
        {"a start a pixel inside the new right edge", StageSide::Right, -1, start(495, 100), start(495, 100)},
        {"a start on it", StageSide::Right, -1, start(496, 100), start(495, 100)},
        {"a start a pixel past it", StageSide::Right, -1, start(497, 100), start(495, 100)},
        {"a start on the new left edge", StageSide::Left, -1, start(16, 100), start(0, 100)},
        {"a start a pixel past it", StageSide::Left, -1, start(15, 100), start(0, 100)},
        {"a start a pixel inside it", StageSide::Left, -1, start(17, 100), start(1, 100)},
        {"a start on the new top edge", StageSide::Top, -1, start(40, 16), start(40, 0)},
        {"a start a pixel above it", StageSide::Top, -1, start(40, 15), start(40, 0)},
        {"a start a pixel inside the new bottom edge", StageSide::Bottom, -2, start(40, 223), start(40, 223)},
        {"a start on it", StageSide::Bottom, -2, start(40, 224), start(40, 223)},
        {"a start a pixel below it", StageSide::Bottom, -2, start(40, 225), start(40, 223)},
        {"a goal ending on the new right edge", StageSide::Right, -1, goal(480, 100, 16, 16), goal(480, 100, 16, 16)},
        {"a goal a pixel across it", StageSide::Right, -1, goal(481, 100, 16, 16), goal(481, 100, 15, 16)},
        {"a goal starting on it", StageSide::Right, -1, goal(496, 100, 16, 16), StageMarks{}},
        {"a goal starting on the new left edge", StageSide::Left, -1, goal(16, 100, 16, 16), goal(0, 100, 16, 16)},
        {"a goal a pixel across it", StageSide::Left, -1, goal(15, 100, 16, 16), goal(0, 100, 15, 16)},
        {"a goal ending on it", StageSide::Left, -1, goal(0, 100, 16, 16), StageMarks{}},
        {"a goal starting on the new top edge", StageSide::Top, -1, goal(40, 16, 16, 16), goal(40, 0, 16, 16)},
        {"a goal a pixel across it", StageSide::Top, -1, goal(40, 15, 16, 16), goal(40, 0, 16, 15)},
        {"a goal ending on it", StageSide::Top, -1, goal(40, 0, 16, 16), StageMarks{}},
        {"a goal ending on the new bottom edge", StageSide::Bottom, -2, goal(40, 208, 16, 16), goal(40, 208, 16, 16)},
        {"a goal a pixel across it", StageSide::Bottom, -2, goal(40, 209, 16, 16), goal(40, 209, 16, 15)},
        {"a goal starting on it", StageSide::Bottom, -2, goal(40, 224, 16, 16), StageMarks{}},
        {"a point a pixel inside the new bottom edge", StageSide::Bottom, -2, goal(40, 223, 0, 0), goal(40, 223, 0, 0)},
        {"a point on it", StageSide::Bottom, -2, goal(40, 224, 0, 0), StageMarks{}},
        {"a point a pixel below it", StageSide::Bottom, -2, goal(40, 225, 0, 0), StageMarks{}},
        {"a point on the new left edge", StageSide::Left, -1, goal(16, 100, 0, 0), goal(0, 100, 0, 0)},
        {"a point a pixel left of it", StageSide::Left, -1, goal(15, 100, 0, 0), StageMarks{}},
    };
    for (const Case& k : cases) {
        StageEditor editor = FlatEditor();
        std::vector<std::string> rows = FlatStage();
        rows.insert(rows.begin(), 2, std::string(32, '.'));
        ASSERT_FALSE(editor.Load({StageFromText(rows), k.before, "s"})) << k.name;
        ASSERT_FALSE(editor.Resize(k.side, k.count)) << k.name;
        EXPECT_EQ(editor.Marks(), k.after) << k.name;
    }
}

// New and Reset are told apart: one lays out a fixed stage with a floor of its own tiles and a
// start, the other returns to the stage the editor was constructed with.
TEST(StageEditor, NewIsAFlooredStageWithAStartAndResetTheGamesOwn) {
    const MapData builtIn = StageFromText(FlatStage());
    StageEditor editor(TileSheet(), builtIn);
    // Marks the stage before New, so the undo at the end can be recognised by this tile.
    ASSERT_FALSE(editor.Paint(0, 0, 4));
    editor.New();
    EXPECT_EQ(editor.Stage().width, 512);
    EXPECT_EQ(editor.Stage().height, 224);
    for (int c = 0; c < 32; ++c) {
        for (int r = 0; r < 14; ++r) {
            // Row 12 is the surface and row 13 lies beneath it. The surface begins at y = 12 * 16
            // = 192, the height at which New sets the start.
            const std::int32_t want = r == 12 ? 0 : r == 13 ? 3 : kEmptyCell;
            ASSERT_EQ(editor.Pick(c, r), want) << c << "," << r;
        }
    }
    EXPECT_EQ(editor.Marks(), (StageMarks{StagePoint{40, 192}, std::nullopt}));
    // The hero stands on the new floor at the start.
    Game game(GameData{HeroSheet(), ShotSheet(), TileSheet(), editor.Stage(), editor.Marks()});
    // Sixty frames with no key held give the hero time to settle before his state is read.
    for (int i = 0; i < 60; ++i) game.StepFrame(Keys{});
    EXPECT_EQ(game.Player().State, HeroState::Stand);
    EXPECT_EQ(game.Player().Y + 32, 192);

    editor.Reset();
    EXPECT_TRUE(editor.Stage().map == builtIn.map);
    // The constructor was given a stage without marks, so the start that New placed must be gone.
    EXPECT_EQ(editor.Marks(), StageMarks{});
    // The first undo takes back Reset and the second New, which leaves the stage as it was
    // painted.
    ASSERT_TRUE(editor.Undo());
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(editor.Pick(0, 0), 4) << "New is a step too";
}

// The stage is changed in size, tiles and both marks first, so that nothing read back can match
// merely by being the default.
TEST(StageEditorFiles, AnEditedStageComesBackFromItsTiledMapAndStageFile) {
    StageEditor editor = FlatEditor();
    ASSERT_FALSE(editor.Resize(StageSide::Right, 7));
    ASSERT_FALSE(editor.Resize(StageSide::Top, 2));
    ASSERT_FALSE(editor.Fill(10, 3, 4, 2, 31));
    // After two rows on top the floor lies in rows 14 and 15, so this opens a hole in its lower
    // row at the left edge.
    ASSERT_FALSE(editor.Erase(0, 15));
    ASSERT_FALSE(editor.PlaceStart({24, 224}));
    ASSERT_FALSE(editor.PlaceGoal({600, 32, 16, 48}));

    const std::string json = EditedStageTiledJson(editor, "mine.tmj");
    // The reader takes bytes, as from a file, and the name that its messages would use.
    const PlayerStageData read = ReadPlayerStage(std::vector<std::uint8_t>(json.begin(), json.end()), "mine.tmj");
    EXPECT_EQ(read.stage.width, editor.Stage().width);
    EXPECT_EQ(read.stage.height, editor.Stage().height);
    EXPECT_TRUE(read.stage.map == editor.Stage().map);
    EXPECT_EQ(read.marks, editor.Marks());

    const PlayerStageData played = editor.ToPlayerStage("mine");
    // The direct way to play the stage, without a file between, must give the same grid and marks
    // as the Tiled map does.
    EXPECT_TRUE(played.stage.map == editor.Stage().map);
    EXPECT_EQ(played.marks, editor.Marks());
    EXPECT_EQ(played.label, "mine");

    // This form is checked for size and grid only; the marks are compared through the Tiled map
    // and the player's stage.
    const std::vector<std::uint8_t> dat = editor.StageFileBytes();
    const MapData fromDat = ParseMap(dat, "mine.dat");
    EXPECT_EQ(fromDat.width, 39 * 16);
    EXPECT_EQ(fromDat.height, 16 * 16);
    EXPECT_TRUE(fromDat.map == editor.Stage().map);

    // Opened again in another editor: the same stage, one undo step back to the one it had.
    StageEditor other = FlatEditor();
    ASSERT_FALSE(OpenInEditor(other, std::vector<std::uint8_t>(json.begin(), json.end()), "mine.tmj"));
    EXPECT_TRUE(Snap(other) == Snap(editor));
    EXPECT_TRUE(other.Image() == editor.Image());
    // The other editor had a smaller stage without marks. One undo must bring back its size, tiles
    // and marks together, so opening a file is a single step.
    ASSERT_TRUE(other.Undo());
    EXPECT_TRUE(Snap(other) == Snap(FlatEditor()));
}

// Reading can fail at different points: text that doesn't parse, a file that isn't a stage, and a
// stage that reads well but doesn't suit this editor's sheet. All come back as a refusal that
// begins with the file's name, with the open stage kept.
TEST(StageEditorFiles, AFileThatCannotBeEditedIsRefusedNamingIt) {
    MapData beyond = StageFromText(FlatStage());
    beyond.map.at(3, 3) = 40; // a tile the stage file may hold, the sheet has not
    // The object is opened and never closed, so the text ends in the middle of the map.
    const std::string broken = "{\"type\": \"map\",\n";
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* starts;
    } cases[] = {
        {"broken.tmj", {broken.begin(), broken.end()}, "broken.tmj: not a JSON file"},
        {"stage.png", {1, 2, 3}, "stage.png: not a stage file"},
        {"beyond.dat", EncodeMap(beyond.width, beyond.height, beyond.map),
         "beyond.dat: the cell at column 3, row 3 holds the tile 40 (gid 41), but the tile sheet has 32 tiles, 0 to "
         "31"},
    };
    for (const auto& k : cases) {
        StageEditor editor = FlatEditor();
        // One step of work at stake: it must survive the failed opening, and it must still be the
        // only step in the history.
        ASSERT_FALSE(editor.Paint(1, 1, 1));
        const Snapshot before = Snap(editor);
        const EditRefusal refusal = OpenInEditor(editor, k.bytes, k.name);
        ASSERT_TRUE(refusal.has_value()) << k.name;
        // rfind from position 0 can match only at the very start, so this asks whether the message
        // begins with the text. What follows it may vary.
        EXPECT_EQ(refusal->rfind(k.starts, 0), 0u) << *refusal;
        EXPECT_TRUE(Snap(editor) == before) << k.name;
        ASSERT_TRUE(editor.Undo());
        EXPECT_FALSE(editor.CanUndo()) << k.name;
    }
}

} // namespace kelvane::testing

namespace kelvane::testing {
namespace {

// The things: placed wholly inside the stage (up to the limit), the last under a pixel removed,
// each a step to undo and redo, moved with the tiles by a resize (gone when their box is no longer
// wholly on the stage), and kept through the Tiled map the page saves and opens.
TEST(StageEditor, ThingsArePlacedRemovedUndoneAndKeptWithTheStage) {
    StageEditor editor = FlatEditor(); // 512 x 224
    const StageThing gem{ThingKind::Gem, Rect{40, 192, 0, 0}, false};
    const StageThing walker{ThingKind::Walker, Rect{44, 192, 0, 0}, true};
    const StageThing spikes{ThingKind::Spikes, Rect{496, 200, 16, 8}, false};
    ASSERT_FALSE(editor.PlaceThing(gem));
    ASSERT_FALSE(editor.PlaceThing(walker));
    ASSERT_FALSE(editor.PlaceThing(spikes));
    for (const StageThing& outside : {StageThing{ThingKind::Gem, Rect{7, 100, 0, 0}, false},
                                      StageThing{ThingKind::Checkpoint, Rect{100, 31, 0, 0}, false},
                                      StageThing{ThingKind::Spikes, Rect{500, 200, 13, 8}, false}}) {
        const EditRefusal refusal = editor.PlaceThing(outside);
        ASSERT_TRUE(refusal) << DescribeThing(outside);
        EXPECT_NE(refusal->find(DescribeThing(outside) + ": its box"), std::string::npos) << *refusal;
    }
    EXPECT_EQ(editor.Marks().things, (std::vector<StageThing>{gem, walker, spikes}));

    // The pixel (40, 180) lies in both the gem's box and the walker's: the later one goes.
    ASSERT_FALSE(editor.RemoveThingAt(40, 180));
    EXPECT_EQ(editor.Marks().things, (std::vector<StageThing>{gem, spikes}));
    ASSERT_FALSE(editor.RemoveThingAt(300, 100)); // nothing there: nothing changes
    EXPECT_EQ(editor.Marks().things.size(), 2u);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(editor.Marks().things, (std::vector<StageThing>{gem, walker, spikes}));
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(editor.Undo());

    // Through the saved map and back.
    StageEditor opened = FlatEditor();
    const std::string map = EditedStageTiledJson(editor, "mine.tmj");
    ASSERT_FALSE(
        OpenInEditor(opened, std::span(reinterpret_cast<const std::uint8_t*>(map.data()), map.size()), "mine.tmj"));
    EXPECT_EQ(opened.Marks().things, editor.Marks().things);
    EXPECT_EQ(opened.ToPlayerStage("p").marks.things, editor.Marks().things);

    // One column more at the left moves them 16 pixels; one fewer at the right then leaves the
    // spikes, on the last column, off the stage: they go.
    ASSERT_FALSE(editor.Resize(StageSide::Left, 1));
    EXPECT_EQ(editor.Marks().things[2].area, (Rect{512, 200, 16, 8}));
    ASSERT_FALSE(editor.Resize(StageSide::Right, -1));
    EXPECT_EQ(editor.Marks().things,
              (std::vector<StageThing>{StageThing{ThingKind::Gem, Rect{56, 192, 0, 0}, false},
                                       StageThing{ThingKind::Walker, Rect{60, 192, 0, 0}, true}}));

    // Past the limit.
    StageEditor full = FlatEditor();
    StageMarks many;
    many.things.assign(kMaxStageThings, gem);
    ASSERT_FALSE(full.Load({StageFromText(FlatStage()), many, "many"}));
    const EditRefusal refusal = full.PlaceThing(gem);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("at most 1024"), std::string::npos) << *refusal;
}

// A start whose frame touches the goal is refused, as the game would refuse it.
TEST(StageEditor, AStartTouchingTheGoalIsRefused) {
    StageEditor editor = FlatEditor();
    ASSERT_FALSE(editor.PlaceGoal({100, 100, 16, 16}));
    const EditRefusal refusal = editor.PlaceStart({100, 147}); // his frame's rows 115..146 reach the goal's
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("touches the goal"), std::string::npos) << *refusal;
    EXPECT_FALSE(editor.PlaceStart({100, 148})); // rows 116..147: a pixel below it
}

} // namespace
} // namespace kelvane::testing
