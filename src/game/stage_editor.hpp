#pragma once
// The stage maker's model: a player's stage being edited (its tiles, size, start and goal), the
// operations on it with unlimited undo and redo, and the stage image it shows (RenderStage's
// pixels, kept up to date cell by cell). Every host drives the same editor; the page's buttons and
// mouse, the tests. Reading and writing stage files is the host's (host/stage_editor_io.hpp).
//
// Every operation checks its input first: a cell outside the stage, a tile number beyond the tile
// sheet, a mark outside the stage or a size beyond a player's stage's limits is refused with the
// reason, and nothing changes. What the editor holds is always a stage the game plays
// (CheckPlayerStage) and a Tiled map can hold: every cell empty or a tile of the sheet.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/data_files.hpp"
#include "game/player_stage.hpp"
#include "game/tile_map.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

// The side of the stage where columns or rows are added or removed.
enum class StageSide { Left, Right, Top, Bottom };

// Nothing when an operation was done (or had nothing to change); otherwise why it was refused.
using EditRefusal = std::optional<std::string>;

class StageEditor {
public:
    // The size of a new stage, in tiles: the view's height, twice its width.
    static constexpr int kNewColumns = 32;
    static constexpr int kNewRows = 14;

    // An editor over the tile sheet (its 16 x 16 tiles, 16 to a row, are the tiles a cell may
    // hold) that starts on the game's own stage, `builtIn`, which Reset brings back. A built-in
    // stage that is no player's stage or holds a tile beyond the sheet raises DataFileError.
    StageEditor(Bitmap tileSheet, MapData builtIn);

    // The stage.
    const MapData& Stage() const noexcept { return stage_; }
    const StageMarks& Marks() const noexcept { return marks_; }
    int Columns() const noexcept { return stage_.map.columns(); }
    int Rows() const noexcept { return stage_.map.rows(); }
    // How many tiles the sheet has: the tile numbers are 0 to TileCount() - 1.
    std::int32_t TileCount() const noexcept { return tileCount_; }
    const Bitmap& TileSheet() const noexcept { return tileSheet_; }
    // Whether a tile of the sheet shows anything: some pixel of it is not black, the colour of an
    // empty cell. A cell holding a tile without art is solid yet looks empty (an invisible wall).
    // False for a number that is no tile of the sheet.
    bool TileHasArt(std::int32_t tile) const noexcept {
        return tile >= 0 && tile < tileCount_ && art_[static_cast<std::size_t>(tile)] != 0;
    }
    // The tile at a cell (kEmptyCell for an empty one); nothing outside the stage.
    std::optional<std::int32_t> Pick(int column, int row) const noexcept;

    // The stage image: RenderStage's picture of the stage, Stage().width x Stage().height.
    const Bitmap& Image() const noexcept { return image_; }
    // The block of the image that has changed since the last call (all of it the first time and
    // after a change of size or a whole new stage); empty when none has.
    Rect TakeImageChange() noexcept;

    // The tile (or kEmptyCell) into one cell.
    EditRefusal Paint(int column, int row, std::int32_t tile);
    EditRefusal Erase(int column, int row) { return Paint(column, row, kEmptyCell); }
    // The tile (or kEmptyCell) into every cell of the block of columns x rows cells whose top-left
    // cell is (column, row); the block must lie inside the stage.
    EditRefusal Fill(int column, int row, int columns, int rows, std::int32_t tile);

    // The hero's start, his feet, in stage pixels: inside the stage, not on its right or bottom
    // border, and his frame there not touching the goal. Without one he starts where he does on
    // the game's stage. Every change of the marks is refused, with the reason, when the game would
    // refuse the stage so marked (CheckPlayerStage).
    EditRefusal PlaceStart(StagePoint start);
    EditRefusal RemoveStart();
    // The goal, a rectangle or a point (0 x 0) in stage pixels, wholly inside the stage.
    EditRefusal PlaceGoal(Rect goal);
    EditRefusal RemoveGoal();
    // A thing (player_stage.hpp) added after the others: its box wholly inside the stage, at most
    // kMaxStageThings of them.
    EditRefusal PlaceThing(const StageThing& thing);
    // The last thing whose box (at its place) holds the pixel (x, y) taken away; nothing changes
    // where none does.
    EditRefusal RemoveThingAt(std::int32_t x, std::int32_t y);

    // Adds `count` empty columns (Left, Right) or rows (Top, Bottom) at that side; a negative count
    // removes that many. The stage must stay within a player's stage's limits. The marks stay where
    // they are on the tiles: a start whose place is removed moves to the nearest point left on the
    // stage, a goal keeps the part of it left on the stage and goes when none is, a thing whose box
    // is no longer wholly on the stage goes. A stage the game would refuse so marked is refused.
    EditRefusal Resize(StageSide side, int count);
    // Why Resize(side, count) would be refused, if it would; nothing changes.
    EditRefusal ResizeProblem(StageSide side, int count) const;

    // A new stage: kNewColumns x kNewRows, empty but for a floor along the bottom two rows, the
    // start on the floor near the left edge, no goal.
    void New();
    // The game's own stage, with no marks.
    void Reset();
    // Another stage to edit (one a host has read from a file): refused when it is no player's
    // stage or holds a tile beyond the sheet.
    EditRefusal Load(const PlayerStageData& stage);

    // A stroke: every change from BeginStroke to EndStroke is one undo step (a drag painting many
    // cells). Undo and Redo end a stroke first.
    void BeginStroke();
    void EndStroke();
    // Takes back the open stroke's changes as if it had never begun: no step to undo or redo is
    // left of it, and the steps taken back before it can be done again, as before it.
    void CancelStroke();
    // Takes back the last step, or does again the last step taken back; false when there is none.
    // Any new change forgets the steps taken back.
    bool Undo();
    bool Redo();
    bool CanUndo() const noexcept { return !done_.empty() || (stroke_ && !stroke_->empty()); }
    bool CanRedo() const noexcept { return !undone_.empty(); }
    // Forgets every step, so that the stage now held is where undoing stops (a stage a host brings
    // back from where it kept it, say).
    void ForgetHistory() noexcept;

    // The stage as the game plays it, named `label` in its errors.
    PlayerStageData ToPlayerStage(std::string label) const;
    // The stage as the game's own stage file (.dat), which holds no marks.
    std::vector<std::uint8_t> StageFileBytes() const;

private:
    struct CellChange {
        int column, row;
        std::int32_t before, after;
    };
    struct MarksChange {
        StageMarks before, after;
    };
    struct Whole {
        MapData stage;
        StageMarks marks;
    };
    // The stage and its marks after Resize(side, count), in `resized`, or why there are none (the
    // size, or marks the resize would leave where a stage may not have them).
    EditRefusal Resized(StageSide side, int count, Whole& resized) const;
    // Held apart, so that the many cell changes of a long session stay small.
    struct WholeChange {
        std::shared_ptr<const Whole> before, after;
    };
    using Change = std::variant<CellChange, MarksChange, WholeChange>;
    using Step = std::vector<Change>;

    EditRefusal CheckCell(int column, int row) const;
    EditRefusal CheckTile(std::int32_t tile) const;
    // Why a stage cannot be edited, if it cannot.
    EditRefusal StageProblem(const MapData& stage, const StageMarks& marks) const;
    void SetCell(int column, int row, std::int32_t tile);
    // The marks become `next`, as one step.
    EditRefusal ChangeMarks(const StageMarks& next);
    void SetWhole(const MapData& stage, const StageMarks& marks);
    void Apply(const Change& change, bool forward);
    // Every change of a step undone, the last first.
    void TakeBack(const Step& step);
    // A step done now: the open stroke's, or a step of its own.
    void Record(Step step);
    void Changed(const Rect& block) noexcept;

    Bitmap tileSheet_;
    std::int32_t tileCount_ = 0;
    MapData builtIn_;
    MapData stage_;
    StageMarks marks_;
    Bitmap image_;
    Rect changed_;
    std::vector<Step> done_;
    std::vector<Step> undone_;
    std::optional<Step> stroke_;
    std::vector<Step> undoneBeforeStroke_; // what the open stroke's first change forgot
    std::vector<std::uint8_t> art_;        // TileHasArt, by tile: 1 or 0
};

} // namespace kelvane
