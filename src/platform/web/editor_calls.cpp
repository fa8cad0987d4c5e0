// The stage maker's calls. The page drives one editor (game/stage_editor.hpp) through the
// functions below: each operation answers Done, Unchanged or Refused (page_calls.hpp), the reason
// of a refusal then in kelvane_problem(). The editor starts on the game's own stage once the data
// files are there (kelvane_editor_begin); kelvane_editor_play plays its stage in the page's session.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "game/stage_things.hpp"
#include "host/stage_editor_io.hpp"
#include "page_calls.hpp"
#include "page_session.hpp"

namespace kelvane {

namespace {

struct Editor {
    std::optional<StageEditor> editor;
    std::vector<std::uint8_t> rgba;  // the stage image as the canvas takes it
    std::vector<std::uint8_t> sheet; // the tile sheet, likewise
    int changed[4] = {0, 0, 0, 0};   // the block of it the last kelvane_editor_image refreshed
    int marks[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<int> things;       // 6 ints a thing (kelvane_editor_things)
    std::vector<std::uint8_t> art; // one of the things' pictures, as the canvas takes it
    std::string json;              // the last Tiled map written
    std::vector<std::uint8_t> dat; // the last stage file written
};

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

// The stage maker's own mark on a cell whose tile has no art, solid yet unseen in the game:
// diagonal stripes of this colour, one pixel in four, over the block of the image copied.
constexpr std::uint8_t kInvisibleWallMark[3] = {255, 64, 255};

void MarkInvisibleWalls(const StageEditor& editor, const Rect& block, std::vector<std::uint8_t>& rgba) {
    if (block.empty()) return;
    const int width = editor.Image().width();
    for (int row = block.y / kTileSize; row * kTileSize < block.y + block.h; ++row) {
        for (int column = block.x / kTileSize; column * kTileSize < block.x + block.w; ++column) {
            const std::optional<std::int32_t> tile = editor.Pick(column, row);
            if (!tile || *tile == kEmptyCell || editor.TileHasArt(*tile)) continue;
            for (int y = row * kTileSize; y < (row + 1) * kTileSize; ++y)
                for (int x = column * kTileSize; x < (column + 1) * kTileSize; ++x)
                    if ((x + y) % 4 == 0)
                        for (int k = 0; k < 3; ++k)
                            rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x)) *
                                     4 +
                                 static_cast<std::size_t>(k)] = kInvisibleWallMark[k];
        }
    }
}

// Runs an operation on the editor once there is one.
template <class Operation> int Edit(const Operation& operation) {
    Editor& e = TheEditor();
    if (!e.editor) return Refuse("the stage maker has not begun: the data files are not all there");
    return DoneUnless(operation(*e.editor));
}

// Done when the editor took a step back or forth; Unchanged when it had none to take.
template <class Step> int Stepped(const Step& step) {
    Editor& e = TheEditor();
    if (!e.editor) return Refuse("the stage maker has not begun: the data files are not all there");
    return step(*e.editor) ? DoneUnless(std::nullopt) : Answer(PageResult::Unchanged);
}

} // namespace

} // namespace kelvane

using kelvane::Answer;
using kelvane::Edit;
using kelvane::EditRefusal;
using kelvane::PageResult;
using kelvane::StageEditor;
using kelvane::TheEditor;

extern "C" {

// Makes the editor, on the game's own stage, from the page's data files (Done); Refused while they
// are not all there or one is bad. Once made, it stays.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_begin() {
    kelvane::Editor& e = TheEditor();
    if (e.editor) return kelvane::DoneUnless(std::nullopt);
    try {
        std::optional<kelvane::GameData> data = kelvane::LoadGameData(kelvane::ThePage().files.Reader());
        if (!data) return kelvane::Refuse("the data files are not all there yet");
        e.editor.emplace(std::move(data->tileSheet), std::move(data->stage));
    } catch (const std::exception& error) {
        return kelvane::Refuse(error.what());
    }
    return kelvane::DoneUnless(std::nullopt);
}

EMSCRIPTEN_KEEPALIVE int kelvane_editor_paint(int column, int row, int tile) {
    return Edit([&](StageEditor& e) { return e.Paint(column, row, tile); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_erase(int column, int row) {
    return Edit([&](StageEditor& e) { return e.Erase(column, row); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_fill(int column, int row, int columns, int rows, int tile) {
    return Edit([&](StageEditor& e) { return e.Fill(column, row, columns, rows, tile); });
}
// The tile at a cell, -1 for an empty one, -2 outside the stage (or before the editor begins).
EMSCRIPTEN_KEEPALIVE int kelvane_editor_pick(int column, int row) {
    const kelvane::Editor& e = TheEditor();
    return e.editor ? e.editor->Pick(column, row).value_or(-2) : -2;
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_place_start(int x, int y) {
    return Edit([&](StageEditor& e) { return e.PlaceStart(kelvane::StagePoint{x, y}); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_remove_start() {
    return Edit([](StageEditor& e) { return e.RemoveStart(); });
}
// The goal: a rectangle, or a point when width and height are 0.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_place_goal(int x, int y, int width, int height) {
    return Edit([&](StageEditor& e) { return e.PlaceGoal(kelvane::Rect{x, y, width, height}); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_remove_goal() {
    return Edit([](StageEditor& e) { return e.RemoveGoal(); });
}
// A thing (kind: 0 spikes, 1 gem, 2 target, 3 checkpoint, 4 walker) at the point (x, y), or for
// spikes the rectangle x, y, width, height; `right`: a walker's first steps go right.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_place_thing(int kind, int x, int y, int width, int height, int right) {
    if (kind < 0 || kind >= kelvane::kThingKinds)
        return kelvane::Refuse("no thing of kind " + std::to_string(kind) + ": 0 to 4");
    const auto k = static_cast<kelvane::ThingKind>(kind);
    const bool spikes = k == kelvane::ThingKind::Spikes;
    return Edit([&](StageEditor& e) {
        return e.PlaceThing(kelvane::StageThing{k, kelvane::Rect{x, y, spikes ? width : 0, spikes ? height : 0},
                                                k == kelvane::ThingKind::Walker && right != 0});
    });
}
// The last thing whose box holds the pixel (x, y) taken away (Unchanged as Done when none does).
EMSCRIPTEN_KEEPALIVE int kelvane_editor_remove_thing_at(int x, int y) {
    return Edit([&](StageEditor& e) { return e.RemoveThingAt(x, y); });
}
// The things, in order, 6 ints each: kind, their box's x, y, width and height, 1 for a walker going
// right; kelvane_editor_thing_count of them. The pointer holds until the next call.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_thing_count() {
    const kelvane::Editor& e = TheEditor();
    return e.editor ? static_cast<int>(e.editor->Marks().things.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const int* kelvane_editor_things() {
    kelvane::Editor& e = TheEditor();
    e.things.clear();
    if (!e.editor) return e.things.data();
    for (const kelvane::StageThing& thing : e.editor->Marks().things) {
        const kelvane::Rect box = kelvane::ThingBox(thing);
        e.things.insert(e.things.end(),
                        {static_cast<int>(thing.kind), box.x, box.y, box.w, box.h, thing.startsRight ? 1 : 0});
    }
    return e.things.data();
}
// One of the things' pictures (0 spikes, 1 gem, 2 target, 3 checkpoint, 4 lit checkpoint, 5
// walker facing left, 6 the goal's flag) as RGBA, its transparent pixels clear;
// kelvane_editor_thing_art_width x height pixels (0 x 0 for no such picture).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvane_editor_thing_art(int picture) {
    kelvane::Editor& e = TheEditor();
    e.art.clear();
    if (picture < 0 || picture >= kelvane::ThingArt::kPictures) return e.art.data();
    const kelvane::Bitmap& image = kelvane::BuiltInThingArt().image[static_cast<std::size_t>(picture)];
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const kelvane::Rgb c = image.pixel(x, y);
            e.art.insert(e.art.end(), {c.r, c.g, c.b, static_cast<std::uint8_t>(c == kelvane::kWhite ? 0 : 255)});
        }
    return e.art.data();
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_thing_art_width(int picture) {
    if (picture < 0 || picture >= kelvane::ThingArt::kPictures) return 0;
    return kelvane::BuiltInThingArt().image[static_cast<std::size_t>(picture)].width();
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_thing_art_height(int picture) {
    if (picture < 0 || picture >= kelvane::ThingArt::kPictures) return 0;
    return kelvane::BuiltInThingArt().image[static_cast<std::size_t>(picture)].height();
}

// Adds `count` columns or rows at a side (0 left, 1 right, 2 top, 3 bottom); removes them when
// negative.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_resize(int side, int count) {
    if (side < 0 || side > 3)
        return kelvane::Refuse("no side " + std::to_string(side) + ": 0 left, 1 right, 2 top, 3 bottom");
    return Edit([&](StageEditor& e) { return e.Resize(static_cast<kelvane::StageSide>(side), count); });
}
// Done when kelvane_editor_resize(side, count) would be done now; Refused, with the reason in
// kelvane_problem, when it would be refused. Nothing changes.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_resize_problem(int side, int count) {
    if (side < 0 || side > 3)
        return kelvane::Refuse("no side " + std::to_string(side) + ": 0 left, 1 right, 2 top, 3 bottom");
    const kelvane::Editor& e = TheEditor();
    if (!e.editor) return kelvane::Refuse("the stage maker has not begun: the data files are not all there");
    return kelvane::DoneUnless(e.editor->ResizeProblem(static_cast<kelvane::StageSide>(side), count));
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_new() {
    return Edit([](StageEditor& e) {
        e.New();
        return EditRefusal{};
    });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_reset() {
    return Edit([](StageEditor& e) {
        e.Reset();
        return EditRefusal{};
    });
}
// A stage file to edit from now on, handed over as kelvane_play_stage's: its name (which names it
// in every message), its `size` bytes and their kind (page_calls.hpp).
EMSCRIPTEN_KEEPALIVE int kelvane_editor_open(const char* name, const std::uint8_t* bytes, int size, int kind) {
    std::optional<kelvane::StageFormat> format;
    if (!kelvane::FormatOfKind(kind, format)) return kelvane::Refuse("no stage kind " + std::to_string(kind));
    return Edit([&](StageEditor& e) {
        return kelvane::OpenInEditor(
            e, std::span<const std::uint8_t>(bytes, size > 0 ? static_cast<std::size_t>(size) : 0), name, format);
    });
}

EMSCRIPTEN_KEEPALIVE void kelvane_editor_begin_stroke() {
    if (kelvane::Editor& e = TheEditor(); e.editor) e.editor->BeginStroke();
}
EMSCRIPTEN_KEEPALIVE void kelvane_editor_end_stroke() {
    if (kelvane::Editor& e = TheEditor(); e.editor) e.editor->EndStroke();
}
// The open stroke taken back, leaving nothing to redo of it (a second finger came down).
EMSCRIPTEN_KEEPALIVE void kelvane_editor_cancel_stroke() {
    if (kelvane::Editor& e = TheEditor(); e.editor) e.editor->CancelStroke();
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_undo() {
    return kelvane::Stepped([](StageEditor& e) { return e.Undo(); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_redo() {
    return kelvane::Stepped([](StageEditor& e) { return e.Redo(); });
}
// The stage now held is where undoing stops (the page's, brought back from the browser's storage).
EMSCRIPTEN_KEEPALIVE void kelvane_editor_forget_history() {
    if (kelvane::Editor& e = TheEditor(); e.editor) e.editor->ForgetHistory();
}
// 1 when there is a step to undo, + 2 when there is one to redo.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_history() {
    const kelvane::Editor& e = TheEditor();
    if (!e.editor) return 0;
    return (e.editor->CanUndo() ? 1 : 0) | (e.editor->CanRedo() ? 2 : 0);
}

// The stage's size in tiles and pixels, and how many tiles the sheet has.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_columns() { return TheEditor().editor ? TheEditor().editor->Columns() : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_rows() { return TheEditor().editor ? TheEditor().editor->Rows() : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_width() { return TheEditor().editor ? TheEditor().editor->Stage().width : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_height() { return TheEditor().editor ? TheEditor().editor->Stage().height : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_tile_count() {
    return TheEditor().editor ? TheEditor().editor->TileCount() : 0;
}
// 1 when the tile shows anything (the palette offers it), 0 when it has no art or is no tile.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_tile_has_art(int tile) {
    return TheEditor().editor && TheEditor().editor->TileHasArt(tile) ? 1 : 0;
}

// The marks as 8 ints: has a start, its x, y; has a goal, its x, y, width, height.
EMSCRIPTEN_KEEPALIVE const int* kelvane_editor_marks() {
    kelvane::Editor& e = TheEditor();
    std::fill(std::begin(e.marks), std::end(e.marks), 0);
    if (!e.editor) return e.marks;
    if (const auto& start = e.editor->Marks().start) {
        e.marks[0] = 1;
        e.marks[1] = start->x;
        e.marks[2] = start->y;
    }
    if (const auto& goal = e.editor->Marks().goal) {
        e.marks[3] = 1;
        e.marks[4] = goal->x;
        e.marks[5] = goal->y;
        e.marks[6] = goal->w;
        e.marks[7] = goal->h;
    }
    return e.marks;
}

// The stage image, width x height pixels as the canvas takes them (CopyRgba), with the stage
// maker's mark on the cells whose tile has no art, brought up to date with the editor for the
// block that changed since the last call; that block (x, y, width, height;
// all of it after a change of size) is then in kelvane_editor_image_change. The pointer holds until
// the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvane_editor_image() {
    kelvane::Editor& e = TheEditor();
    if (!e.editor) return nullptr;
    const kelvane::Bitmap& image = e.editor->Image();
    kelvane::Rect block = e.editor->TakeImageChange();
    const std::size_t bytes = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4;
    if (e.rgba.size() != bytes) block = kelvane::Rect{0, 0, image.width(), image.height()};
    kelvane::CopyRgba(image, block, e.rgba);
    kelvane::MarkInvisibleWalls(*e.editor, block, e.rgba);
    e.changed[0] = block.x;
    e.changed[1] = block.y;
    e.changed[2] = block.w;
    e.changed[3] = block.h;
    return e.rgba.data();
}
EMSCRIPTEN_KEEPALIVE const int* kelvane_editor_image_change() { return TheEditor().changed; }

// The tile sheet (the palette), as the stage image: 16 x 16 tiles, 16 to a row, tile n at column
// n % 16 and row n / 16; kelvane_editor_sheet_width x kelvane_editor_sheet_height pixels.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvane_editor_sheet() {
    kelvane::Editor& e = TheEditor();
    if (!e.editor) return nullptr;
    const kelvane::Bitmap& sheet = e.editor->TileSheet();
    kelvane::CopyRgba(sheet, kelvane::Rect{0, 0, sheet.width(), sheet.height()}, e.sheet);
    return e.sheet.data();
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_sheet_width() {
    return TheEditor().editor ? TheEditor().editor->TileSheet().width() : 0;
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_sheet_height() {
    return TheEditor().editor ? TheEditor().editor->TileSheet().height() : 0;
}

// The stage as a Tiled JSON map, `name` naming it in errors; "" when there is no editor. The text
// holds until the next call.
EMSCRIPTEN_KEEPALIVE const char* kelvane_editor_tiled_json(const char* name) {
    kelvane::Editor& e = TheEditor();
    e.json.clear();
    if (e.editor) e.json = kelvane::EditedStageTiledJson(*e.editor, name);
    return e.json.c_str();
}
// The stage as the game's stage file (.dat, no marks): its bytes, kelvane_editor_stage_file_size
// of them, holding until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvane_editor_stage_file() {
    kelvane::Editor& e = TheEditor();
    e.dat.clear();
    if (e.editor) e.dat = e.editor->StageFileBytes();
    return e.dat.data();
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_stage_file_size() { return static_cast<int>(TheEditor().dat.size()); }

// Plays the edited stage, `name` naming it: a new session on it from its start, under a player's
// stage's rules, once the game runs (as kelvane_play_stage answers). Its first frame is drawn at
// once, so that the display's next refresh shows it, and the pacer's schedule starts from it.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_play(const char* name) {
    kelvane::Editor& e = TheEditor();
    if (!e.editor) return kelvane::Refuse("the stage maker has not begun: the data files are not all there");
    const int result = kelvane::PlayOnPage(e.editor->ToPlayerStage(name));
    if (result == Answer(PageResult::Started)) kelvane::FrameNow();
    return result;
}

} // extern "C"
