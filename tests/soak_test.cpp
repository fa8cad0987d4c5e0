// A long session of random play on the real stage: the shot list stays sound every frame and
// memory does not grow.
#include <gtest/gtest.h>

#include <cstdint>
#include <malloc.h>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// Provided by the AddressSanitizer runtime, whose malloc statistics replace glibc's.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "host/file_io.hpp"
#include "game/game.hpp"

namespace kelvane {
namespace {

std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST(Soak, RandomPlayKeepsTheShotListSoundAndMemoryFlat) {
    Game game(LoadGameData(std::filesystem::path(KELVANE_DATA_DIR)));
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> hold(1, 40), bits(0, 31);
    Keys keys;
    int left = 0;
    std::size_t heapAfterWarmUp = 0;
    constexpr int kFrames = 300000;
    for (int frame = 1; frame <= kFrames; ++frame) {
        if (--left <= 0) {
            const int b = bits(rng);
            keys = Keys{(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0};
            left = hold(rng);
        }
        game.StepFrame(keys);

        const Vantor& hero = game.Player();
        const ShotList& shots = game.Shots();
        ASSERT_LE(shots.size(), 3u) << "frame " << frame;
        for (const auto& s : shots) {
            // Every shot left in the list is still within the cull bounds of this frame's view.
            const double fx = s->FX;
            ASSERT_GE(fx, game.LastCamera().CamX - 32.0) << "frame " << frame;
            ASSERT_LE(fx, game.LastCamera().CamX + 288.0) << "frame " << frame;
            ASSERT_EQ(s->Image, &game.ShotSheet());
        }
        ASSERT_GE(hero.X, -10) << "frame " << frame;
        ASSERT_LE(hero.X, 491) << "frame " << frame;
        if (frame == 10000) heapAfterWarmUp = HeapInUse();
    }
    // Three shots and nothing else are ever allocated during play.
    const std::size_t heapAtEnd = HeapInUse();
    EXPECT_LE(heapAtEnd, heapAfterWarmUp + 4096) << "heap grew from " << heapAfterWarmUp << " to " << heapAtEnd;
}

} // namespace
} // namespace kelvane
