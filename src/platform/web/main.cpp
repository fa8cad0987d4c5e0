// kelvane in a browser: the page fetches the data files, the session starts from them, and the
// display's refreshes drive its frames, paced to 60 a second (host/frame_pacer.hpp). A stage file
// the player opens on the page starts the session again on it. The page calls the functions
// below; see page.js.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <exception>
#include <optional>

#include "game/data_files.hpp"
#include "host/frame_pacer.hpp"
#include "host/movie.hpp"
#include "host/session.hpp"
#include "web_platform.hpp"

namespace {

// The one session of the page and what drives it.
struct Page {
    kelvane::WebPlatform platform;
    kelvane::Session session;
    kelvane::PacerState pacer;
    bool refreshing = false;                   // the refresh callbacks run frames
    std::optional<kelvane::StageBytes> stage; // the player's stage played, if any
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
    p.platform.GameRuns();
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
    kelvane::StageBytes stage = kelvane::PageStage();
    if (p.session.Start(p.platform, kelvane::PageFiles(), stage) != kelvane::StartUp::Started) return 0;
    p.stage = std::move(stage);
    return 1;
}

// Back to the game's own stage: a new session on it, from its start (1).
EMSCRIPTEN_KEEPALIVE int kelvane_open_game_stage() {
    Page& p = ThePage();
    if (!p.session.Running() || p.session.Start(p.platform, kelvane::PageFiles()) != kelvane::StartUp::Started) return 0;
    p.stage.reset();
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
    const kelvane::StartUp started = p.stage ? p.session.Start(p.platform, kelvane::PageFiles(), *p.stage)
                                             : p.session.Start(p.platform, kelvane::PageFiles());
    if (started != kelvane::StartUp::Started) return 0;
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
