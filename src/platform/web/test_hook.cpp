// The page's test hook (loader.js offers it as window.kelvaneTest with ?test in the address): the
// session started again with a movie as its keys, and frames run one by one, for the browser tests.
#include <emscripten/emscripten.h>

#include <exception>
#include <string>
#include <utility>

#include "host/movie.hpp"
#include "page_calls.hpp"
#include "page_session.hpp"

extern "C" {

// Stops the refreshes' frames and starts the session again from the same files, on the same stage
// (the player's, if one was opened), its keys from the movie text; frames then run only when
// kelvane_test_step asks. Started; Refused for a movie that cannot be read (kelvane_problem says
// why); Failed when the session cannot start.
EMSCRIPTEN_KEEPALIVE int kelvane_test_restart(const char* movieText) {
    kelvane::PageSession& p = kelvane::ThePage();
    p.refreshing = false;
    kelvane::Movie movie;
    try {
        movie = kelvane::ParseMovieText(movieText);
    } catch (const std::exception& e) {
        return kelvane::Refuse(std::string("the test's movie: ") + e.what());
    }
    if (p.session.Start(p.platform, p.files.Reader(), p.stage) != kelvane::StartUp::Started)
        return kelvane::Answer(kelvane::PageResult::Failed);
    p.session.Play(std::move(movie), "of the test");
    return kelvane::Answer(kelvane::PageResult::Started);
}

// Runs `count` frames of the session, each presented on the canvas.
EMSCRIPTEN_KEEPALIVE void kelvane_test_step(int count) {
    kelvane::PageSession& p = kelvane::ThePage();
    if (!p.session.Running()) return;
    for (int i = 0; i < count; ++i) p.session.Frame(p.platform);
}

// The stage menu's hint line, as it is drawn.
EMSCRIPTEN_KEEPALIVE const char* kelvane_test_menu_hint() { return kelvane::ThePage().session.menu().hint().c_str(); }

} // extern "C"
