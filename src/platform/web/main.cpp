// kelvane in a browser: the page fetches the data files, then start-up builds the game from them
// and the display's refreshes drive the frames, paced to 60 a second (frame_pacer.hpp). The page
// calls the functions below; see page.js.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <exception>
#include <memory>

#include "data_files.hpp"
#include "frame_pacer.hpp"
#include "host.hpp"
#include "web_platform.hpp"

namespace {

// The one game of the page and what drives it.
struct Session {
    kelvane::WebPlatform platform;
    std::unique_ptr<kelvane::Game> game;
    kelvane::PacerState pacer;
    bool running = false; // the refresh callbacks run frames
};

Session& ThePage() {
    static Session session;
    return session;
}

EM_BOOL OnRefresh(double timestampMs, void*) {
    Session& s = ThePage();
    if (!s.running) return EM_FALSE; // ends the callbacks
    const kelvane::PaceDecision d = kelvane::DecidePace(s.pacer, timestampMs);
    s.pacer = d.next;
    if (d.runFrame) kelvane::RunFrame(*s.game, s.platform);
    return EM_TRUE;
}

enum class Built { Game, Error, Waiting };

// Builds the game from the page's files: Error (the error shown) when one is missing or invalid,
// Waiting when the files fetched so far are good and the next one has yet to come.
Built Build(Session& s) {
    try {
        s.game = std::make_unique<kelvane::Game>(kelvane::LoadGameDataFromPage());
    } catch (const kelvane::NotFetchedYet&) {
        return Built::Waiting;
    } catch (const std::exception& e) {
        s.game.reset();
        s.platform.ReportStartupError(e.what());
        return Built::Error;
    }
    return Built::Game;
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
// start-up order. The files are read in that order: once all four are there and good, the game
// is built and the frames start (1); the first file that is missing or invalid shows the
// start-up error, and no frame ever runs (0); while the files so far are good and more are to
// come, the page fetches the next (2). Start-up thus stops at the first bad file, and the later
// ones are never fetched.
EMSCRIPTEN_KEEPALIVE int kelvane_start() {
    Session& s = ThePage();
    if (s.running) return 0;
    switch (Build(s)) {
    case Built::Waiting: return 2;
    case Built::Error: return 0;
    case Built::Game: break;
    }
    if (!s.platform.BeginFrames()) return 0;
    s.running = true;
    emscripten_request_animation_frame_loop(OnRefresh, nullptr);
    return 1;
}

// For the page's test hook (page.js, ?test): stops the frames and starts a new game from the same
// files, which then runs only the frames that kelvane_test_step asks for. 1 on success.
EMSCRIPTEN_KEEPALIVE int kelvane_test_restart() {
    Session& s = ThePage();
    s.running = false;
    s.game.reset();
    return Build(s) == Built::Game ? 1 : 0;
}

// Runs `count` frames with the keys of `keyMask` held (1 Left, 2 Right, 4 Down, 8 Z, 16 X),
// each presented on the canvas.
EMSCRIPTEN_KEEPALIVE void kelvane_test_step(int keyMask, int count) {
    Session& s = ThePage();
    if (!s.game) return;
    s.platform.scriptedKeys = kelvane::KeysFromMask(keyMask);
    for (int i = 0; i < count; ++i) kelvane::RunFrame(*s.game, s.platform);
    s.platform.scriptedKeys.reset();
}

} // extern "C"
