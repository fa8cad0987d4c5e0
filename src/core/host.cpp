#include "host.hpp"

#include <exception>
#include <memory>

namespace kelvane {

void RunFrame(Game& game, Platform& platform) {
    game.Update(platform.PollKeys());
    game.Render();
    platform.Present(game.BackBuffer());
}

int RunHost(Platform& platform, const std::function<GameData()>& load) {
    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>(load());
    } catch (const std::exception& e) {
        platform.ReportStartupError(e.what());
        return 1;
    }
    if (!platform.BeginFrames()) return 1;

    FrameClock clock;
    const std::function<void()> renderFrame = [&] { RunFrame(*game, platform); };
    while (platform.PumpEvents()) clock.Idle(platform, renderFrame);

    platform.EndFrames();
    return 0;
}

} // namespace kelvane
