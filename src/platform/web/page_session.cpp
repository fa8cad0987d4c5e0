// The page's session: the page hands over each data file as it has fetched it (start-up stops at
// the first one missing or invalid), then every display refresh runs a frame when the pacer says
// one is due (host/frame_pacer.hpp). A stage the player opens, from a file or a link, comes over
// in one call with its name, bytes and kind, and starts the session again on it.
#include "page_session.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <memory>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "page_calls.hpp"

namespace kelvane {

namespace {

std::string& Problem() {
    static std::string problem;
    return problem;
}

// While the player has paused the page, shown the stage maker or opened the stage menu no frame
// runs; the pacer then starts its schedule anew.
EM_BOOL OnRefresh(double timestampMs, void*) {
    PageSession& p = ThePage();
    if (!p.refreshing) return EM_FALSE; // ends the callbacks
    if (PagePaused() || p.session.MenuOpen()) return EM_TRUE;
    const PaceDecision d = DecidePace(p.pacer, timestampMs);
    p.pacer = d.next;
    if (d.runFrame) p.session.Frame(p.platform);
    return EM_TRUE;
}

std::vector<std::uint8_t> Bytes(const std::uint8_t* bytes, int size) {
    return size > 0 ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
}

} // namespace

PageSession& ThePage() {
    static PageSession page;
    return page;
}

int Refuse(std::string why) {
    Problem() = std::move(why);
    return Answer(PageResult::Refused);
}

int DoneUnless(const std::optional<std::string>& refusal) {
    if (refusal) return Refuse(*refusal);
    Problem().clear();
    return Answer(PageResult::Done);
}

bool FormatOfKind(int kind, std::optional<StageFormat>& format) {
    switch (static_cast<StageKind>(kind)) {
    case StageKind::AsNamed: format = std::nullopt; return true;
    case StageKind::TiledJson: format = StageFormat::TiledJson; return true;
    }
    return false;
}

int PlayOnPage(StageToPlay stage) {
    PageSession& p = ThePage();
    if (!p.session.Running()) return Refuse("no game runs yet: the data files are not all there");
    if (p.session.Start(p.platform, p.files.Reader(), stage) != StartUp::Started) return Answer(PageResult::Failed);
    p.stage = std::move(stage);
    return Answer(PageResult::Started);
}

void FrameNow() {
    PageSession& p = ThePage();
    if (!p.refreshing) return;
    p.pacer = DecidePace(PacerState{}, emscripten_get_now()).next;
    p.session.Frame(p.platform);
}

} // namespace kelvane

using kelvane::Answer;
using kelvane::PageResult;
using kelvane::ThePage;

extern "C" {

// The data files the page is to fetch, in start-up order, a name a line. The text holds for good.
EMSCRIPTEN_KEEPALIVE const char* kelvane_data_file_names() {
    static const std::string names = [] {
        std::string text;
        for (const char* name : kelvane::kDataFiles) text.append(text.empty() ? "" : "\n").append(name);
        return text;
    }();
    return names.c_str();
}

// A data file the page has fetched (`size` bytes), or could not fetch (`error` says why; bytes
// are then ignored), handed over in start-up order. Start-up reads the files once all four are
// there, or at once when one could not be fetched: each is decoded once, in order. When all are
// good the session starts and the refreshes run its frames (Started); the first that is missing
// or invalid shows the start-up error, and no frame ever runs (Failed). Until then the page hands
// over the next (Waiting); after a file that could not be fetched, none. Refused once started.
EMSCRIPTEN_KEEPALIVE int kelvane_data_file(const char* name, const std::uint8_t* bytes, int size, const char* error) {
    kelvane::PageSession& p = ThePage();
    if (p.refreshing) return kelvane::Refuse("the game has started already");
    const bool fetched = !(error && *error);
    if (fetched) p.files.Give(name, kelvane::Bytes(bytes, size));
    else p.files.Fail(name, error);
    if (fetched && !p.files.AllThere()) return Answer(PageResult::Waiting); // read once all are there
    if (!p.session.Running()) {
        kelvane::Platform& platform = p.platform;
        p.session.KeepBestTimes(
            kelvane::KeptBestTimes(std::make_unique<kelvane::PageBestTimes>(),
                                   [&platform](const std::string& m) { platform.ReportNotice(m); }));
    }
    switch (p.session.Start(p.platform, p.files.Reader())) {
    case kelvane::StartUp::Waiting: return Answer(PageResult::Waiting);
    case kelvane::StartUp::Failed: return Answer(PageResult::Failed);
    case kelvane::StartUp::Started: break;
    }
    p.refreshing = true;
    emscripten_request_animation_frame_loop(kelvane::OnRefresh, nullptr);
    return Answer(PageResult::Started);
}

// A stage the player has opened on the page: its file's name (which names it in every message),
// its `size` bytes and their kind (page_calls.hpp), to play from its start in a new session.
// Started; Failed when it cannot be played (shown on the page, and the game that ran goes on).
EMSCRIPTEN_KEEPALIVE int kelvane_play_stage(const char* name, const std::uint8_t* bytes, int size, int kind) {
    kelvane::StageBytes stage{name, kelvane::Bytes(bytes, size), std::nullopt};
    if (!kelvane::FormatOfKind(kind, stage.format)) return kelvane::Refuse("no stage kind " + std::to_string(kind));
    return kelvane::PlayOnPage(std::move(stage));
}

// Back to the game's own stage: a new session on it, from its start.
EMSCRIPTEN_KEEPALIVE int kelvane_play_game_stage() { return kelvane::PlayOnPage({}); }

// A stage we ship (its file's name, bytes and kind, as kelvane_play_stage takes them), listed in
// the stage menu after the game's own, in the order handed over. Done; Refused for a stage that
// cannot be read (kelvane_problem says why), which is not listed.
EMSCRIPTEN_KEEPALIVE int kelvane_menu_add_shipped(const char* name, const std::uint8_t* bytes, int size, int kind) {
    kelvane::StageBytes stage{name, kelvane::Bytes(bytes, size), std::nullopt};
    if (!kelvane::FormatOfKind(kind, stage.format)) return kelvane::Refuse("no stage kind " + std::to_string(kind));
    std::string key, shown;
    try {
        const kelvane::PlayerStageData read = kelvane::ReadPlayerStage(stage.bytes, stage.name, stage.format);
        key = kelvane::StageContentKey(read);
        shown = read.name;
    } catch (const std::exception& e) {
        return kelvane::Refuse(e.what());
    }
    kelvane::PageSession& p = ThePage();
    p.shipped.push_back(kelvane::MenuStage{shown, std::move(stage), key});
    p.session.SetShippedStages(p.shipped);
    return kelvane::DoneUnless(std::nullopt);
}

// A command for the stage menu (host/menu_command.hpp's MenuCommand, by its value): what it came
// to, Unchanged 0, Opened 1, Moved 2, Closed 3 (Session::MenuResult's values), or for a stage
// chosen Started 4 (it is the stage played, kelvane_played_*, its first frame shown at once) or
// Failed 5 (shown on the page, and the game goes on).
EMSCRIPTEN_KEEPALIVE int kelvane_menu(int command) {
    kelvane::PageSession& p = ThePage();
    if (command < 0 || command > static_cast<int>(kelvane::MenuCommand::Close) || !p.refreshing) return 0;
    using Result = kelvane::Session::MenuResult;
    const Result result = p.session.Menu(p.platform, static_cast<kelvane::MenuCommand>(command));
    if (result != Result::Chosen) return static_cast<int>(result);
    const kelvane::MenuStage stage = p.session.menu().chosen();
    kelvane::StageToPlay play;
    if (const auto* bytes = std::get_if<kelvane::StageBytes>(&stage.source)) play = *bytes;
    if (kelvane::PlayOnPage(std::move(play)) != kelvane::Answer(kelvane::PageResult::Started)) {
        p.session.Redraw(p.platform);
        return 5; // Failed: shown on the page, and the game goes on
    }
    kelvane::FrameNow();
    return 4; // Started
}

// The key that plays in the stage menu, as its hint line names it (the page's jump key, or Enter).
EMSCRIPTEN_KEEPALIVE void kelvane_menu_play_key(const char* name) { ThePage().session.SetMenuPlayKey(name); }

// Whether the stage menu is open: 1 or 0.
EMSCRIPTEN_KEEPALIVE int kelvane_menu_open() { return ThePage().session.MenuOpen() ? 1 : 0; }

// The stage played, as the page handed it over: its file's name ("" for the game's own or the
// stage maker's), its bytes and their kind (-1 for none). Valid until the next stage starts.
EMSCRIPTEN_KEEPALIVE const char* kelvane_played_name() {
    const auto* bytes = std::get_if<kelvane::StageBytes>(&ThePage().stage);
    return bytes ? bytes->name.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvane_played_bytes() {
    const auto* bytes = std::get_if<kelvane::StageBytes>(&ThePage().stage);
    return bytes ? bytes->bytes.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int kelvane_played_size() {
    const auto* bytes = std::get_if<kelvane::StageBytes>(&ThePage().stage);
    return bytes ? static_cast<int>(bytes->bytes.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE int kelvane_played_kind() {
    const auto* bytes = std::get_if<kelvane::StageBytes>(&ThePage().stage);
    if (!bytes) return -1;
    return static_cast<int>(bytes->format == kelvane::StageFormat::TiledJson ? kelvane::StageKind::TiledJson
                                                                             : kelvane::StageKind::AsNamed);
}

// Why the last call refused ("" after one the stage maker did).
EMSCRIPTEN_KEEPALIVE const char* kelvane_problem() { return kelvane::Problem().c_str(); }

} // extern "C"
