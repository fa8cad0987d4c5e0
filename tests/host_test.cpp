// The host loop over a fake platform, and the update/render split that lets a frame be stepped
// without painting it.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "error.hpp"
#include "game_fixture.hpp"
#include "host.hpp"

namespace kelvane::testing {
namespace {

// A platform that records what the loop asks of it. Its counter advances 5 ms per idle call, so
// a frame is due every fourth call; it quits after `framesToRun` frames.
class FakePlatform final : public Platform {
public:
    int framesToRun = 3;
    std::vector<std::string> calls;
    std::vector<Keys> keysToGive;
    std::vector<Bitmap> presented;
    std::int64_t counter = 1000; // one second after the counter started

    std::int64_t QueryFrequency() override { return 1000; }
    std::int64_t QueryCounter() override { return counter; }
    void Sleep(std::uint32_t ms) override {
        calls.push_back("sleep" + std::to_string(ms));
        counter += 5;
    }
    bool PumpEvents() override {
        calls.push_back("pump");
        return static_cast<int>(presented.size()) < framesToRun;
    }
    Keys PollKeys() override {
        calls.push_back("keys");
        const std::size_t i = presented.size();
        return i < keysToGive.size() ? keysToGive[i] : Keys{};
    }
    void Present(const Bitmap& back) override {
        calls.push_back("present");
        presented.push_back(back);
        counter += 5;
    }
    void ReportStartupError(const std::string& message) override { calls.push_back("error: " + message); }
    bool BeginFrames() override {
        calls.push_back("begin");
        return true;
    }
    void EndFrames() override { calls.push_back("end"); }
};

GameData FlatData() { return GameData{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(FlatStage())}; }

TEST(Host, RunsStartUpThenPacedFramesThenShutsDown) {
    FakePlatform platform;
    platform.keysToGive = {Keys{}, Keys{.Right = true}, Keys{.Right = true}};
    EXPECT_EQ(RunHost(platform, FlatData), 0);
    ASSERT_EQ(platform.presented.size(), 3u);

    // The same keys stepped directly give the same pictures.
    Game game(FlatData());
    for (std::size_t i = 0; i < 3; ++i) {
        game.StepFrame(platform.keysToGive[i]);
        EXPECT_TRUE(platform.presented[i] == game.BackBuffer()) << "frame " << i + 1;
    }

    // Start-up first; the first idle call runs a frame at once; keys are read once per frame,
    // just before it; between frames the clock sleeps; the platform is released last.
    const std::vector<std::string> expected = {
        "begin", "pump", "keys", "present",                                      // frame 1
        "pump", "sleep1", "pump", "sleep0", "pump", "sleep0", "pump", "keys", "present", // frame 2
        "pump", "sleep1", "pump", "sleep0", "pump", "sleep0", "pump", "keys", "present", // frame 3
        "pump", "end"};
    EXPECT_EQ(platform.calls, expected);
}

TEST(Host, AStartUpErrorIsReportedAndNoFrameRuns) {
    FakePlatform platform;
    const int status = RunHost(platform, []() -> GameData { throw DataFileError("/x/zorvel.bmp", "cannot open file"); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(platform.calls, std::vector<std::string>{"error: /x/zorvel.bmp: cannot open file"});
}

TEST(Host, APlatformThatCannotShowFramesEndsTheRun) {
    class NoDisplay final : public Platform {
    public:
        std::int64_t QueryFrequency() override { return 1000; }
        std::int64_t QueryCounter() override { return 0; }
        void Sleep(std::uint32_t) override {}
        bool PumpEvents() override { throw std::logic_error("no event loop without a display"); }
        Keys PollKeys() override { return {}; }
        void Present(const Bitmap&) override {}
        void ReportStartupError(const std::string&) override {}
        bool BeginFrames() override { return false; }
    } platform;
    EXPECT_EQ(RunHost(platform, FlatData), 1);
}

// Update alone, with Render only now and then, gives the same world every frame as Update and
// Render every frame, and the same picture whenever it does render.
TEST(UpdateRender, SteppingWithoutPicturesChangesNothing) {
    Game painted(LoadGameData(std::filesystem::path(KELVANE_DATA_DIR)));
    Game unpainted(LoadGameData(std::filesystem::path(KELVANE_DATA_DIR)));
    std::mt19937 rng(915);
    std::uniform_int_distribution<int> hold(1, 30), bits(0, 31);
    Keys keys;
    int left = 0;
    for (std::uint64_t frame = 1; frame <= 40000; ++frame) {
        if (--left <= 0) {
            const int b = bits(rng);
            keys = Keys{(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0};
            left = hold(rng);
        }
        painted.StepFrame(keys);
        unpainted.Update(keys);
        ASSERT_EQ(TraceRow(frame, unpainted), TraceRow(frame, painted));
        if (frame % 997 == 0) {
            unpainted.Render();
            ASSERT_TRUE(unpainted.BackBuffer() == painted.BackBuffer()) << "frame " << frame;
        }
    }
}

} // namespace
} // namespace kelvane::testing
