#pragma once
// The page's one session: the game, the data files the page handed over, the stage played and the
// pacing of the frames by the display's refreshes. page_session.cpp holds the page's calls that
// start it and play stages; the stage maker's calls (editor_calls.cpp) and the test hook
// (test_hook.cpp) reach it through ThePage().
#include "host/frame_pacer.hpp"
#include <vector>

#include "host/session.hpp"
#include "web_platform.hpp"

namespace kelvane {

struct PageSession {
    WebPlatform platform;
    PageFiles files;
    Session session;
    PacerState pacer;
    bool refreshing = false;        // the display's refreshes run frames
    StageToPlay stage;              // the stage played: the game's, a stage file's, the stage maker's
    std::vector<MenuStage> shipped; // the stages we ship, as the page handed them over
};

PageSession& ThePage();

// A new game on `stage` from its start, once a game runs: Started; Failed when the stage cannot be
// played (reported, and the game that ran goes on); Refused before start-up is over.
int PlayOnPage(StageToPlay stage);

// Runs a frame at once and starts the pacer's schedule from it, while the refreshes run frames:
// the display's next refresh shows a new game's first picture.
void FrameNow();

} // namespace kelvane
