// kelvane in a browser: the page fetches the data files, the session starts from them, and the
// display's refreshes drive its frames, paced to 60 a second (host/frame_pacer.hpp). A stage file
// the player opens on the page starts the session again on it. The page calls the functions
// below; see page.js.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "host/frame_pacer.hpp"
#include "host/movie.hpp"
#include "host/session.hpp"
#include "host/stage_editor_io.hpp"
#include "web_platform.hpp"

namespace {

// The one session of the page and what drives it.
struct Page {
    kelvane::WebPlatform platform;
    kelvane::Session session;
    kelvane::PacerState pacer;
    bool refreshing = false;                   // the refresh callbacks run frames
    kelvane::StageToPlay stage; // the stage played: the game's, a stage file's, the stage maker's
};

Page& ThePage() {
    static Page page;
    return page;
}

// clang-format off
EM_JS(int, page_paused, (), { return KelvanePage.paused() ? 1 : 0; });
// clang-format on

// While the player has paused the page no frame runs; the pacer then starts its schedule anew.
EM_BOOL OnRefresh(double timestampMs, void*) {
    Page& p = ThePage();
    if (!p.refreshing) return EM_FALSE; // ends the callbacks
    if (page_paused()) return EM_TRUE;
    const kelvane::PaceDecision d = kelvane::DecidePace(p.pacer, timestampMs);
    p.pacer = d.next;
    if (d.runFrame) p.session.Frame(p.platform);
    return EM_TRUE;
}

// clang-format off
EM_JS(void, page_want_file, (const char* name), { KelvanePage.wantFile(UTF8ToString(name)); });
// clang-format on

} // namespace

extern "C" {

// The data files the page must fetch, named one by one in start-up order.
EMSCRIPTEN_KEEPALIVE void kelvane_list_data_files() {
    for (const char* name : kelvane::kDataFiles) page_want_file(name);
}

// Start-up, called by the page after each data file it has fetched (or failed to fetch), in
// start-up order. Once all four are there and good, the session starts and the frames run (1);
// the first file that is missing or invalid shows the start-up error, and no frame ever runs (0);
// while the files so far are good and more are to come, the page fetches the next (2). Start-up
// thus stops at the first bad file, and the later ones are never fetched.
EMSCRIPTEN_KEEPALIVE int kelvane_start() {
    Page& p = ThePage();
    if (p.refreshing) return 0;
    switch (p.session.Start(p.platform, kelvane::PageFiles())) {
    case kelvane::StartUp::Waiting: return 2;
    case kelvane::StartUp::Failed: return 0;
    case kelvane::StartUp::Started: break;
    }
    p.refreshing = true;
    emscripten_request_animation_frame_loop(OnRefresh, nullptr);
    return 1;
}

// The stage file the player has opened on the page (KelvanePage.stageFile): a new session on it,
// from its start, once the game runs (1). A stage that cannot be played is shown on the page and
// the game that ran goes on (0).
EMSCRIPTEN_KEEPALIVE int kelvane_open_stage() {
    Page& p = ThePage();
    if (!p.session.Running()) return 0;
    kelvane::StageToPlay stage = kelvane::PageStage();
    if (p.session.Start(p.platform, kelvane::PageFiles(), stage) != kelvane::StartUp::Started) return 0;
    p.stage = std::move(stage);
    return 1;
}

// Back to the game's own stage: a new session on it, from its start (1).
EMSCRIPTEN_KEEPALIVE int kelvane_open_game_stage() {
    Page& p = ThePage();
    if (!p.session.Running() || p.session.Start(p.platform, kelvane::PageFiles()) != kelvane::StartUp::Started) return 0;
    p.stage = {};
    return 1;
}

// For the page's test hook (page.js, ?test): stops the refreshes' frames and starts the session
// again from the same files, on the same stage (the player's, if one was opened), its keys from
// the movie text; frames then run only when kelvane_test_step asks. 1 on success.
EMSCRIPTEN_KEEPALIVE int kelvane_test_restart(const char* movieText) {
    Page& p = ThePage();
    p.refreshing = false;
    kelvane::Movie movie;
    try {
        movie = kelvane::ParseMovieText(movieText);
    } catch (const std::exception& e) {
        p.platform.ReportNotice(std::string("the test's movie: ") + e.what());
        return 0;
    }
    if (p.session.Start(p.platform, kelvane::PageFiles(), p.stage) != kelvane::StartUp::Started) return 0;
    p.session.Play(std::move(movie), "of the test");
    return 1;
}

// Runs `count` frames of the session, each presented on the canvas.
EMSCRIPTEN_KEEPALIVE void kelvane_test_step(int count) {
    Page& p = ThePage();
    if (!p.session.Running()) return;
    for (int i = 0; i < count; ++i) p.session.Frame(p.platform);
}

} // extern "C"

// The stage maker. The page drives one editor (game/stage_editor.hpp) through the functions below:
// each operation answers 1 when done (or when it had nothing to change) and 0 when refused, the
// reason then in kelvane_editor_problem(). The editor starts on the game's own stage once the
// data files are there (kelvane_editor_begin).
namespace {

struct Editor {
    std::optional<kelvane::StageEditor> editor;
    std::string problem;               // why the last operation was refused
    std::vector<std::uint8_t> rgba;    // the stage image as the canvas takes it
    std::vector<std::uint8_t> sheet;   // the tile sheet, likewise
    int changed[4] = {0, 0, 0, 0};     // the block of it the last kelvane_editor_image refreshed
    int marks[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::string json;                  // the last Tiled map written
    std::vector<std::uint8_t> dat;     // the last stage file written
};

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

int Done(const kelvane::EditRefusal& refusal) {
    Editor& e = TheEditor();
    e.problem = refusal.value_or("");
    return refusal ? 0 : 1;
}

// Runs an operation on the editor once there is one.
template <class Operation>
int Edit(const Operation& operation) {
    Editor& e = TheEditor();
    if (!e.editor) return Done("the stage maker has not begun: the data files are not all there");
    return Done(operation(*e.editor));
}

std::size_t RgbaBytes(const kelvane::Bitmap& image) {
    return static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4;
}

// The block of the image into `rgba`, the image as the canvas takes it (4 bytes a pixel: red,
// green, blue, alpha), made anew when it is not the image's size.
void CopyRgba(const kelvane::Bitmap& image, const kelvane::Rect& block, std::vector<std::uint8_t>& rgba) {
    if (rgba.size() != RgbaBytes(image)) rgba.assign(RgbaBytes(image), 255); // alpha stays 255
    const auto width = static_cast<std::size_t>(image.width()), left = static_cast<std::size_t>(block.x);
    for (int y = block.y; y < block.y + block.h; ++y) {
        const std::uint8_t* in = image.row(y) + left * 3;
        std::uint8_t* out = rgba.data() + (static_cast<std::size_t>(y) * width + left) * 4;
        for (int x = 0; x < block.w; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

} // namespace

extern "C" {

// Makes the editor, on the game's own stage, from the page's data files (1); 0 while they are not
// all there or one is bad (the reason in kelvane_editor_problem). Once made, it stays.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_begin() {
    Editor& e = TheEditor();
    if (e.editor) return 1;
    try {
        std::optional<kelvane::GameData> data = kelvane::LoadGameData(kelvane::PageFiles());
        if (!data) return Done("the data files are not all there yet");
        e.editor.emplace(std::move(data->tileSheet), std::move(data->stage));
    } catch (const std::exception& error) {
        return Done(std::string(error.what()));
    }
    return Done(std::nullopt);
}

// Why the last operation was refused ("" after one that was done).
EMSCRIPTEN_KEEPALIVE const char* kelvane_editor_problem() { return TheEditor().problem.c_str(); }

EMSCRIPTEN_KEEPALIVE int kelvane_editor_paint(int column, int row, int tile) {
    return Edit([&](kelvane::StageEditor& e) { return e.Paint(column, row, tile); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_erase(int column, int row) {
    return Edit([&](kelvane::StageEditor& e) { return e.Erase(column, row); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_fill(int column, int row, int columns, int rows, int tile) {
    return Edit([&](kelvane::StageEditor& e) { return e.Fill(column, row, columns, rows, tile); });
}
// The tile at a cell, -1 for an empty one, -2 outside the stage (or before the editor begins).
EMSCRIPTEN_KEEPALIVE int kelvane_editor_pick(int column, int row) {
    const Editor& e = TheEditor();
    return e.editor ? e.editor->Pick(column, row).value_or(-2) : -2;
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_place_start(int x, int y) {
    return Edit([&](kelvane::StageEditor& e) { return e.PlaceStart(kelvane::StagePoint{x, y}); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_remove_start() {
    return Edit([](kelvane::StageEditor& e) { return e.RemoveStart(); });
}
// The goal: a rectangle, or a point when width and height are 0.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_place_goal(int x, int y, int width, int height) {
    return Edit([&](kelvane::StageEditor& e) { return e.PlaceGoal(kelvane::Rect{x, y, width, height}); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_remove_goal() {
    return Edit([](kelvane::StageEditor& e) { return e.RemoveGoal(); });
}
// Adds `count` columns or rows at a side (0 left, 1 right, 2 top, 3 bottom); removes them when
// negative.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_resize(int side, int count) {
    if (side < 0 || side > 3) return Done("no side " + std::to_string(side) + ": 0 left, 1 right, 2 top, 3 bottom");
    return Edit([&](kelvane::StageEditor& e) { return e.Resize(static_cast<kelvane::StageSide>(side), count); });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_new() {
    return Edit([](kelvane::StageEditor& e) {
        e.New();
        return kelvane::EditRefusal{};
    });
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_reset() {
    return Edit([](kelvane::StageEditor& e) {
        e.Reset();
        return kelvane::EditRefusal{};
    });
}
// The stage file the player has opened on the page (KelvanePage.stageFile), to edit.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_open() {
    return Edit([](kelvane::StageEditor& e) {
        const kelvane::StageBytes stage = kelvane::PageStage();
        return kelvane::OpenInEditor(e, stage.bytes, stage.name, stage.format);
    });
}

EMSCRIPTEN_KEEPALIVE void kelvane_editor_begin_stroke() {
    if (Editor& e = TheEditor(); e.editor) e.editor->BeginStroke();
}
EMSCRIPTEN_KEEPALIVE void kelvane_editor_end_stroke() {
    if (Editor& e = TheEditor(); e.editor) e.editor->EndStroke();
}
// 1 when a step was taken back (done again), 0 when there was none.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_undo() {
    Editor& e = TheEditor();
    return e.editor && e.editor->Undo() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_redo() {
    Editor& e = TheEditor();
    return e.editor && e.editor->Redo() ? 1 : 0;
}
// The stage now held is where undoing stops (the page's, brought back from the browser's storage).
EMSCRIPTEN_KEEPALIVE void kelvane_editor_forget_history() {
    if (Editor& e = TheEditor(); e.editor) e.editor->ForgetHistory();
}
// 1 when there is a step to undo, + 2 when there is one to redo.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_history() {
    const Editor& e = TheEditor();
    if (!e.editor) return 0;
    return (e.editor->CanUndo() ? 1 : 0) | (e.editor->CanRedo() ? 2 : 0);
}

// The stage's size in tiles and pixels, and how many tiles the sheet has.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_columns() { return TheEditor().editor ? TheEditor().editor->Columns() : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_rows() { return TheEditor().editor ? TheEditor().editor->Rows() : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_width() { return TheEditor().editor ? TheEditor().editor->Stage().width : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_height() { return TheEditor().editor ? TheEditor().editor->Stage().height : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_tile_count() { return TheEditor().editor ? TheEditor().editor->TileCount() : 0; }

// The marks as 8 ints: has a start, its x, y; has a goal, its x, y, width, height.
EMSCRIPTEN_KEEPALIVE const int* kelvane_editor_marks() {
    Editor& e = TheEditor();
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

// The stage image, width x height pixels of 4 bytes (red, green, blue, alpha), row after row,
// brought up to date with the editor for the block that changed since the last call; that block
// (x, y, width, height; all of it after a change of size) is then in kelvane_editor_image_change.
// The pointer holds until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvane_editor_image() {
    Editor& e = TheEditor();
    if (!e.editor) return nullptr;
    const kelvane::Bitmap& image = e.editor->Image();
    kelvane::Rect block = e.editor->TakeImageChange();
    if (e.rgba.size() != RgbaBytes(image)) block = kelvane::Rect{0, 0, image.width(), image.height()};
    CopyRgba(image, block, e.rgba);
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
    Editor& e = TheEditor();
    if (!e.editor) return nullptr;
    const kelvane::Bitmap& sheet = e.editor->TileSheet();
    CopyRgba(sheet, kelvane::Rect{0, 0, sheet.width(), sheet.height()}, e.sheet);
    return e.sheet.data();
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_sheet_width() { return TheEditor().editor ? TheEditor().editor->TileSheet().width() : 0; }
EMSCRIPTEN_KEEPALIVE int kelvane_editor_sheet_height() { return TheEditor().editor ? TheEditor().editor->TileSheet().height() : 0; }

// The stage as a Tiled JSON map, `name` naming it in errors; "" when there is no editor. The text
// holds until the next call.
EMSCRIPTEN_KEEPALIVE const char* kelvane_editor_tiled_json(const char* name) {
    Editor& e = TheEditor();
    e.json.clear();
    if (e.editor) e.json = kelvane::EditedStageTiledJson(*e.editor, name);
    return e.json.c_str();
}
// The stage as the game's stage file (.dat, no marks): its bytes, kelvane_editor_stage_file_size
// of them, holding until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvane_editor_stage_file() {
    Editor& e = TheEditor();
    e.dat.clear();
    if (e.editor) e.dat = e.editor->StageFileBytes();
    return e.dat.data();
}
EMSCRIPTEN_KEEPALIVE int kelvane_editor_stage_file_size() { return static_cast<int>(TheEditor().dat.size()); }

// Plays the edited stage: a new session on it from its start, under a player's stage's rules, once
// the game runs (1); 0 otherwise. Its first frame is drawn at once, so that the display's next
// refresh shows it, and the pacer's schedule starts from it.
EMSCRIPTEN_KEEPALIVE int kelvane_editor_play(const char* name) {
    Page& p = ThePage();
    Editor& e = TheEditor();
    if (!p.session.Running() || !e.editor) return 0;
    kelvane::StageToPlay stage = e.editor->ToPlayerStage(name);
    if (p.session.Start(p.platform, kelvane::PageFiles(), stage) != kelvane::StartUp::Started) return 0;
    p.stage = std::move(stage);
    if (p.refreshing) {
        p.pacer = kelvane::DecidePace(kelvane::PacerState{}, emscripten_get_now()).next;
        p.session.Frame(p.platform);
    }
    return 1;
}

} // extern "C"
