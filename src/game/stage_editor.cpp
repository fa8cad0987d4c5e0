/*
 * Keeps one stage in stage_ and marks_ and edits it through operations that check their input
 * before they change anything. An accepted edit becomes a Change holding the values before and
 * after it, and Record puts it into the open stroke or onto done_ as a step of its own. Undo and
 * Redo move steps between done_ and undone_ and replay them through Apply, which neither checks
 * nor records. Cell edits redraw one cell of image_, whole-stage edits redraw all of it, and both
 * note the area in changed_ until TakeImageChange collects it.
 */
#include "game/stage_editor.hpp"

#include <algorithm>
#include <utility>

#include "game/stage.hpp"
#include "gfx/error.hpp"

namespace kelvane {

namespace {

// The new stage's floor: its surface row and the ground under it, as on the game's own stage.
constexpr std::int32_t kFloorTile = 0;
constexpr std::int32_t kGroundTile = 3;
// The new stage's start: the hero's feet on the floor above column 2.
constexpr StagePoint kNewStart{2 * kTileSize + kTileSize / 2, (StageEditor::kNewRows - 2) * kTileSize};

// The bracket is inserted in front of the first number, so column 3 and row 5 give "(3, 5)".
std::string Describe(int column, int row) {
    std::string text = std::to_string(column);
    text.insert(text.begin(), '(');
    return text + ", " + std::to_string(row) + ")";
}

bool SameStage(const MapData& a, const MapData& b) {
    return a.width == b.width && a.height == b.height && a.map == b.map;
}

// Writes kEmptyCell into each cell, because 0 is a real tile number and a zeroed grid would be
// full of tiles.
TileMap EmptyMap(int columns, int rows) {
    TileMap map(columns, rows);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) map.at(c, r) = kEmptyCell;
    return map;
}

} // namespace

// The members are initialised in the order the class declares them, so tileSheet_ must stay
// declared before tileCount_, which is counted from the sheet already moved into the member.
StageEditor::StageEditor(Bitmap tileSheet, MapData builtIn)
    : tileSheet_(std::move(tileSheet)),
      tileCount_(static_cast<std::int32_t>(SheetTileCount(tileSheet_.width(), tileSheet_.height()))),
      builtIn_(std::move(builtIn)) {
    art_.assign(static_cast<std::size_t>(tileCount_), 0);
    for (std::int32_t t = 0; t < tileCount_; ++t) {
        // Tile 18, for example, is in column 2 and row 1 of the sheet, so its block starts at
        // pixel (32, 16).
        const int x0 = (t % kTilesPerSheetRow) * kTileSize, y0 = (t / kTilesPerSheetRow) * kTileSize;
        // Only the part of a tile within the sheet is drawn.
        const int x1 = std::min(x0 + kTileSize, tileSheet_.width()), y1 = std::min(y0 + kTileSize, tileSheet_.height());
        for (int y = y0; y < y1 && !art_[static_cast<std::size_t>(t)]; ++y)
            for (int x = x0; x < x1; ++x)
                if (tileSheet_.pixel(x, y) != kBlack) {
                    // The break leaves only the loop over x; the loop over y stops because its
                    // condition reads the flag just set.
                    art_[static_cast<std::size_t>(t)] = 1;
                    break;
                }
    }
    // SetWhole checks nothing, so the built-in stage is checked here first. Neither call records a
    // step, so the history starts empty and Undo cannot go back past this stage.
    if (const EditRefusal problem = StageProblem(builtIn_, StageMarks{})) throw DataFileError(kMapFile, *problem);
    SetWhole(builtIn_, StageMarks{});
}

std::optional<std::int32_t> StageEditor::Pick(int column, int row) const noexcept {
    if (!stage_.map.contains(column, row)) return std::nullopt;
    return stage_.map.at(column, row);
}

// Handing the block over also empties changed_, so the next edit starts a new block instead of
// growing one already collected.
Rect StageEditor::TakeImageChange() noexcept { return std::exchange(changed_, Rect{}); }

EditRefusal StageEditor::CheckCell(int column, int row) const {
    if (stage_.map.contains(column, row)) return std::nullopt;
    return "the cell " + Describe(column, row) + " lies outside the stage, " + std::to_string(Columns()) + " x " +
           std::to_string(Rows()) + " tiles";
}

EditRefusal StageEditor::CheckTile(std::int32_t tile) const {
    if (tile == kEmptyCell || (tile >= 0 && tile < tileCount_)) return std::nullopt;
    return "there is no tile " + std::to_string(tile) + ": the tile sheet has tiles 0 to " +
           std::to_string(tileCount_ - 1) + ", and -1 is an empty cell";
}

// The one test for whole stages, used by the constructor, Load and Resized. The grid is compared
// with the pixel size first, then come the rules for a player's stage, and last the tile numbers
// against the sheet.
EditRefusal StageEditor::StageProblem(const MapData& stage, const StageMarks& marks) const {
    if (stage.map.columns() != stage.width / kTileSize || stage.map.rows() != stage.height / kTileSize)
        return "the stage's grid, " + std::to_string(stage.map.columns()) + " x " + std::to_string(stage.map.rows()) +
               " tiles, does not fit its size, " + std::to_string(stage.width) + " x " + std::to_string(stage.height) +
               " pixels";
    // CheckPlayerStage reports by throwing; its DataFileError becomes a refusal text here, while
    // an exception of another type passes through to the caller.
    try {
        CheckPlayerStage(PlayerStageData{stage, marks, "the stage"});
    } catch (const DataFileError& e) {
        return std::string(e.what());
    }
    return StageTileProblem(stage.map, tileCount_);
}

// Grows changed_ to the smallest rectangle holding both blocks, which may take in cells that did
// not change: {0, 0, 16, 16} and {32, 16, 16, 16} give {0, 0, 48, 32}.
void StageEditor::Changed(const Rect& block) noexcept {
    if (changed_.empty()) {
        changed_ = block;
        return;
    }
    // The far edges are worked out before x and y move, since they depend on the old corner
    // together with the old size.
    const int x1 = std::max(changed_.x + changed_.w, block.x + block.w);
    const int y1 = std::max(changed_.y + changed_.h, block.y + block.h);
    changed_.x = std::min(changed_.x, block.x);
    changed_.y = std::min(changed_.y, block.y);
    changed_.w = x1 - changed_.x;
    changed_.h = y1 - changed_.y;
}

// The caller must have checked the cell and the tile, and must record the change itself. The map
// is written first because RenderCell draws what the map holds.
void StageEditor::SetCell(int column, int row, std::int32_t tile) {
    stage_.map.at(column, row) = tile;
    RenderCell(image_, stage_.map, tileSheet_, column, row);
    Changed(Rect{column * kTileSize, row * kTileSize, kTileSize, kTileSize});
}

void StageEditor::SetWhole(const MapData& stage, const StageMarks& marks) {
    stage_ = stage;
    marks_ = marks;
    image_ = Bitmap(stage_.width, stage_.height);
    RenderStage(image_, stage_.map, tileSheet_);
    // Assigned, not merged through Changed: a block noted earlier may refer to an image of another
    // size.
    changed_ = Rect{0, 0, image_.width(), image_.height()};
}

void StageEditor::Apply(const Change& change, bool forward) {
    if (const auto* cell = std::get_if<CellChange>(&change)) {
        SetCell(cell->column, cell->row, forward ? cell->after : cell->before);
    } else if (const auto* marks = std::get_if<MarksChange>(&change)) {
        marks_ = forward ? marks->after : marks->before;
    } else {
        const auto& whole = std::get<WholeChange>(change);
        const Whole& to = forward ? *whole.after : *whole.before;
        SetWhole(to.stage, to.marks);
    }
}

// The order matters when a stroke changes one cell twice. After 1 to 2 and then 2 to 3, going
// backwards restores 2 and then 1; going forwards would end at 2.
void StageEditor::TakeBack(const Step& step) {
    for (auto it = step.rbegin(); it != step.rend(); ++it) Apply(*it, false);
}

void StageEditor::Record(Step step) {
    // An edit that changed nothing, such as a Fill with the tile already there, must not cost the
    // user the steps that can be redone.
    if (step.empty()) return;
    // Only the stroke's first change saves the redo steps, and it must do so before the clear
    // below. Later changes find the stroke filled and leave the saved list alone; otherwise they
    // would overwrite it with an empty one.
    if (stroke_ && stroke_->empty()) undoneBeforeStroke_ = std::move(undone_);
    undone_.clear();
    if (stroke_) {
        for (Change& change : step) stroke_->push_back(std::move(change));
    } else {
        done_.push_back(std::move(step));
    }
}

EditRefusal StageEditor::Paint(int column, int row, std::int32_t tile) {
    if (EditRefusal problem = CheckCell(column, row)) return problem;
    if (EditRefusal problem = CheckTile(tile)) return problem;
    const std::int32_t before = stage_.map.at(column, row);
    // Repainting a cell with its own tile adds no step, so dragging back and forth over a cell
    // does not fill the stroke with idle changes.
    if (before == tile) return std::nullopt;
    SetCell(column, row, tile);
    Record(Step{CellChange{column, row, before, tile}});
    return std::nullopt;
}

// All checks come before the first SetCell, so a refused block is never partly filled.
EditRefusal StageEditor::Fill(int column, int row, int columns, int rows, std::int32_t tile) {
    if (columns < 1 || rows < 1)
        return "a block to fill is at least one cell: " + std::to_string(columns) + " x " + std::to_string(rows) +
               " cells";
    if (EditRefusal problem = CheckCell(column, row)) return problem;
    // In 64 bits: the last cell of a block at the end of the int range.
    if (std::int64_t{column} + columns > Columns() || std::int64_t{row} + rows > Rows())
        return "the block of " + std::to_string(columns) + " x " + std::to_string(rows) + " cells from " +
               Describe(column, row) + " reaches past the stage, " + std::to_string(Columns()) + " x " +
               std::to_string(Rows()) + " tiles";
    if (EditRefusal problem = CheckTile(tile)) return problem;
    Step step;
    for (int c = column; c < column + columns; ++c) {
        for (int r = row; r < row + rows; ++r) {
            const std::int32_t before = stage_.map.at(c, r);
            // Only cells that differ are recorded: filling cells 5, 0, 5 with tile 5 gives a step
            // of one change.
            if (before == tile) continue;
            SetCell(c, r, tile);
            step.push_back(CellChange{c, r, before, tile});
        }
    }
    Record(std::move(step));
    return std::nullopt;
}

// All edits of the marks alone end here: the caller alters a copy, and marks_ takes it only once
// CheckPlayerStage accepts it together with the current stage.
EditRefusal StageEditor::ChangeMarks(const StageMarks& next) {
    if (next == marks_) return std::nullopt;
    try {
        CheckPlayerStage(PlayerStageData{stage_, next, "the stage"});
    } catch (const DataFileError& e) {
        return std::string(e.what());
    }
    // Recorded before the assignment below, while marks_ still holds the old marks that Undo
    // needs.
    Record(Step{MarksChange{marks_, next}});
    marks_ = next;
    return std::nullopt;
}

EditRefusal StageEditor::PlaceStart(StagePoint start) {
    // A point exactly on the right or bottom border passes this test and is left to
    // CheckPlayerStage in ChangeMarks.
    if (start.x < 0 || start.y < 0 || start.x > stage_.width || start.y > stage_.height)
        return "the start (" + std::to_string(start.x) + ", " + std::to_string(start.y) + ") lies outside the stage, " +
               std::to_string(stage_.width) + " x " + std::to_string(stage_.height) + " pixels";
    StageMarks next = marks_;
    next.start = start;
    return ChangeMarks(next);
}

EditRefusal StageEditor::RemoveStart() {
    StageMarks next = marks_;
    next.start.reset();
    return ChangeMarks(next);
}

EditRefusal StageEditor::PlaceGoal(Rect goal) {
    // The sums are made in 64 bits, so a goal near the end of the int range cannot overflow and
    // seem to fit.
    if (goal.w < 0 || goal.h < 0 || goal.x < 0 || goal.y < 0 || std::int64_t{goal.x} + goal.w > stage_.width ||
        std::int64_t{goal.y} + goal.h > stage_.height)
        return "the goal of " + std::to_string(goal.w) + " x " + std::to_string(goal.h) + " pixels at (" +
               std::to_string(goal.x) + ", " + std::to_string(goal.y) + ") does not lie inside the stage, " +
               std::to_string(stage_.width) + " x " + std::to_string(stage_.height) + " pixels";
    StageMarks next = marks_;
    next.goal = goal;
    return ChangeMarks(next);
}

EditRefusal StageEditor::RemoveGoal() {
    StageMarks next = marks_;
    next.goal.reset();
    return ChangeMarks(next);
}

// Does the full calculation of Resize into a result that is thrown away, so its answer cannot
// differ from what Resize would say.
EditRefusal StageEditor::ResizeProblem(StageSide side, int count) const {
    if (count == 0) return std::nullopt;
    Whole resized;
    return Resized(side, count, resized);
}

EditRefusal StageEditor::PlaceThing(const StageThing& thing) {
    StageMarks next = marks_;
    next.things.push_back(thing);
    return ChangeMarks(next);
}

EditRefusal StageEditor::RemoveThingAt(std::int32_t x, std::int32_t y) {
    // Counts down without an unsigned index passing below zero: three things are visited as 2, 1,
    // 0, and an empty list ends the loop at once.
    for (std::size_t i = marks_.things.size(); i-- > 0;) {
        if (!Touching(ThingBox(marks_.things[i]), Rect{x, y, 1, 1})) continue;
        StageMarks next = marks_;
        next.things.erase(next.things.begin() + static_cast<std::ptrdiff_t>(i));
        return ChangeMarks(next);
    }
    return std::nullopt;
}

// Builds the new stage and marks in locals and writes to resized only at the end, so a refusal
// leaves both the editor and resized as they were.
EditRefusal StageEditor::Resized(StageSide side, int count, Whole& resized) const {
    const bool across = side == StageSide::Left || side == StageSide::Right;
    // In 64 bits, so that an extreme count reaches the size check as it is instead of overflowing.
    // The narrowing casts further down rely on that check having passed.
    const std::int64_t columns = Columns() + (across ? std::int64_t{count} : 0);
    const std::int64_t rows = Rows() + (across ? 0 : std::int64_t{count});
    if (EditRefusal problem = PlayerStageSizeProblem(columns, rows)) return problem;

    // Where the old cell (0, 0) lands.
    const int shiftColumns = side == StageSide::Left ? count : 0;
    const int shiftRows = side == StageSide::Top ? count : 0;
    MapData stage;
    stage.width = stage_.width + static_cast<std::int32_t>(columns - Columns()) * kTileSize;
    stage.height = stage_.height + static_cast<std::int32_t>(rows - Rows()) * kTileSize;
    stage.map = EmptyMap(static_cast<int>(columns), static_cast<int>(rows));
    // New cell c takes old cell c - shiftColumns. With Left and -2 the new column 0 takes the old
    // column 2; with Left and +2 it asks for column -2, which does not exist, and stays empty.
    for (int c = 0; c < stage.map.columns(); ++c)
        for (int r = 0; r < stage.map.rows(); ++r)
            if (stage_.map.contains(c - shiftColumns, r - shiftRows))
                stage.map.at(c, r) = stage_.map.at(c - shiftColumns, r - shiftRows);

    const int dx = shiftColumns * kTileSize, dy = shiftRows * kTileSize;
    StageMarks marks;
    // The clamp finds the nearest pixel left on the stage: with two columns removed at the left,
    // dx is -32 and a start at x = 20 moves from -12 to 0.
    if (marks_.start)
        marks.start = StagePoint{std::clamp(marks_.start->x + dx, 0, stage.width - 1),
                                 std::clamp(marks_.start->y + dy, 0, stage.height - 1)};
    if (marks_.goal) {
        const Rect& g = *marks_.goal;
        // What is left of the goal on the stage (a point: itself, if it is left).
        const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{g.x} + dx, 0);
        const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{g.y} + dy, 0);
        // With dx = -32, a goal at x = 24 that is 32 wide runs from -8 to 24 and keeps the part
        // from 0 to 24.
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{g.x} + g.w + dx, stage.width);
        const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{g.y} + g.h + dy, stage.height);
        // A point has no area, so the test for a remaining part would always drop it. It is kept
        // only if clipping did not move it: at x = 10 with dx = -32, x0 is 0 but x1 is -22, so it
        // goes.
        const bool point = g.w == 0 && g.h == 0;
        // A point on the right or bottom border is off the stage (CheckPlayerStage).
        if (point ? x0 == x1 && y0 == y1 && x0 < stage.width && y0 < stage.height : x0 < x1 && y0 < y1)
            marks.goal =
                Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    }
    // Works on copies, so marks_ keeps its places. The things that stay keep their order, which
    // decides which one RemoveThingAt takes.
    for (StageThing thing : marks_.things) {
        thing.area.x += dx;
        thing.area.y += dy;
        if (!ThingProblem(thing, stage.width, stage.height)) marks.things.push_back(thing);
    }
    // Marks that are each valid can still clash after the move, for instance a clamped start that
    // now touches the goal.
    if (EditRefusal problem = StageProblem(stage, marks)) return problem;
    resized = Whole{std::move(stage), std::move(marks)};
    return std::nullopt;
}

EditRefusal StageEditor::Resize(StageSide side, int count) {
    if (count == 0) return std::nullopt;
    Whole resized;
    if (EditRefusal problem = Resized(side, count, resized)) return problem;
    // The step keeps both complete stages, because removed cells and clipped marks could not be
    // worked out from the count. It must be made before SetWhole replaces stage_ and marks_.
    Record(Step{
        WholeChange{std::make_shared<const Whole>(Whole{stage_, marks_}), std::make_shared<const Whole>(resized)}});
    SetWhole(resized.stage, resized.marks);
    return std::nullopt;
}

void StageEditor::New() {
    MapData stage;
    stage.width = kNewColumns * kTileSize;
    stage.height = kNewRows * kTileSize;
    stage.map = EmptyMap(kNewColumns, kNewRows);
    for (int c = 0; c < kNewColumns; ++c) {
        // A sheet with too few tiles leaves the row empty, since a tile number beyond the sheet
        // would make StageProblem refuse the new stage.
        if (kFloorTile < tileCount_) stage.map.at(c, kNewRows - 2) = kFloorTile;
        if (kGroundTile < tileCount_) stage.map.at(c, kNewRows - 1) = kGroundTile;
    }
    StageMarks marks;
    // This is pixel (40, 192): the middle of column 2, at the top edge of row 12, the floor's
    // surface.
    marks.start = kNewStart;
    // Going through Load makes the new stage a step that Undo can take back.
    Load(PlayerStageData{std::move(stage), marks, "the new stage"});
}

void StageEditor::Reset() { Load(PlayerStageData{builtIn_, StageMarks{}, kMapFile}); }

EditRefusal StageEditor::Load(const PlayerStageData& stage) {
    if (EditRefusal problem = StageProblem(stage.stage, stage.marks)) return problem;
    // Loading the stage already held adds no step and keeps the redo steps; the label plays no
    // part in the comparison.
    if (SameStage(stage.stage, stage_) && stage.marks == marks_) return std::nullopt;
    Record(Step{WholeChange{std::make_shared<const Whole>(Whole{stage_, marks_}),
                            std::make_shared<const Whole>(Whole{stage.stage, stage.marks})}});
    SetWhole(stage.stage, stage.marks);
    return std::nullopt;
}

void StageEditor::BeginStroke() {
    // A second call while a stroke is open keeps that stroke and the changes in it.
    if (!stroke_) stroke_.emplace();
}

void StageEditor::EndStroke() {
    if (!stroke_) return;
    // A stroke without changes leaves no step, so Undo never appears to do nothing.
    if (!stroke_->empty()) done_.push_back(std::move(*stroke_));
    stroke_.reset();
    undoneBeforeStroke_.clear();
}

void StageEditor::CancelStroke() {
    if (!stroke_) return;
    TakeBack(*stroke_);
    // Only a stroke with changes had moved undone_ aside. For an empty one the saved list is
    // empty, and moving it back would wipe out redo steps that are still valid.
    if (!stroke_->empty()) undone_ = std::move(undoneBeforeStroke_);
    stroke_.reset();
    undoneBeforeStroke_.clear();
}

// The stage itself is not touched: changes of an open stroke stay in it but can no longer be
// undone or cancelled.
void StageEditor::ForgetHistory() noexcept {
    stroke_.reset();
    done_.clear();
    undone_.clear();
    undoneBeforeStroke_.clear();
}

bool StageEditor::Undo() {
    // Closing the stroke first turns a drag still in progress into the step that is taken back
    // here.
    EndStroke();
    if (done_.empty()) return false;
    Step step = std::move(done_.back());
    done_.pop_back();
    TakeBack(step);
    // Pushed directly and not through Record, which would clear the redo steps.
    undone_.push_back(std::move(step));
    return true;
}

bool StageEditor::Redo() {
    // If the open stroke holds changes, its first one has already cleared undone_, so Redo then
    // just ends the stroke and returns false.
    EndStroke();
    if (undone_.empty()) return false;
    Step step = std::move(undone_.back());
    undone_.pop_back();
    // Replayed first to last, the reverse of TakeBack, so a cell changed twice ends with its last
    // tile.
    for (const Change& change : step) Apply(change, true);
    done_.push_back(std::move(step));
    return true;
}

PlayerStageData StageEditor::ToPlayerStage(std::string label) const {
    return PlayerStageData{stage_, marks_, std::move(label)};
}

std::vector<std::uint8_t> StageEditor::StageFileBytes() const {
    return EncodeMap(stage_.width, stage_.height, stage_.map);
}

} // namespace kelvane
