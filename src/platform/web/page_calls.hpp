#pragma once
// What the page's calls into the game (the kelvane_* functions of page_session.cpp,
// editor_calls.cpp and test_hook.cpp) answer, and how the page says what a stage's bytes are.
// loader.js mirrors both enums, value for value, in its Result and StageKind; the browser tests
// compare the two.
#include <optional>
#include <string>

#include "host/stage_file.hpp"

namespace kelvane {

// What a call from the page came to.
enum class PageResult : int {
    Started = 0,   // a game runs on what was asked (the data files, a stage): its frames run
    Waiting = 1,   // start-up waits for a data file the page has not handed over yet
    Failed = 2,    // start-up or the stage failed: the platform has shown why; a game that ran goes on
    Done = 3,      // the stage maker did what was asked
    Unchanged = 4, // the stage maker had nothing to do (no step to undo or redo)
    Refused = 5,   // refused, changing nothing: kelvane_problem() says why
};

// What the bytes of a stage the page hands over are.
enum class StageKind : int {
    AsNamed = 0,   // the stage file's own bytes: its name's extension says its format
    TiledJson = 1, // a Tiled map in JSON, whatever the name says (the page's .tmx, converted)
};

// The answer `code` as the page reads it.
inline int Answer(PageResult code) { return static_cast<int>(code); }

// Refused, for `why`: kept for kelvane_problem().
int Refuse(std::string why);
// Done when there was no refusal, else refused with its reason.
int DoneUnless(const std::optional<std::string>& refusal);

// The format a stage of `kind` is read in: its name's (nothing) or Tiled JSON. False for a kind
// that is none of the above.
bool FormatOfKind(int kind, std::optional<StageFormat>& format);

} // namespace kelvane
