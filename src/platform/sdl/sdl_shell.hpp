#pragma once
// The Linux game shell: one SDL2 window showing the game, paced by the frame clock.
#include <functional>

namespace kelvane {

// Ways for a measuring tool to watch the shell; the game itself passes none.
struct ShellHooks {
    std::function<void()> afterFrame; // after each frame has been presented
    std::function<bool()> keepGoing;  // asked once per loop turn; false ends the run like a close
};

// Runs the game until its window is closed. Returns the process exit status: 0 after a close,
// 1 when there is no display or start-up failed (the error was reported).
int RunSdlShell(const ShellHooks& hooks = {});

} // namespace kelvane
