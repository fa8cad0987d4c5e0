// A whole frame: the background copy, the hero update, three live shots moved, tested and drawn,
// and the hero drawn on top. With the hero standing the camera stands still, and the background
// is only copied back where the last frame's sprites were; with the camera moving (the hero put
// one pixel left or right of where he stood, every other frame) the whole view is copied.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/data_files.hpp"
#include "floor.hpp"
#include "game/game.hpp"
#include "game/player_stage.hpp"
#include "game/stage_things.hpp"
#include "gfx/sprite.hpp"
#include "largest_stage.hpp"

namespace {

using namespace kelvane;

// Sheets like the real ones: opaque figures on white in every frame cell.
Bitmap Sheet(int width, int height) {
    Bitmap b(width, height);
    b.fill(kWhite);
    for (int y = 0; y < height; y += 32)
        for (int x = 0; x < width; x += 32) b.fill(x + 6, y + 4, 20, 28, Rgb{200, 60, 40});
    return b;
}

std::unique_ptr<Game> BenchWorld() {
    MapData stage;
    stage.width = 512;
    stage.height = 224;
    stage.map = TileMap(32, 14);
    for (int c = 0; c < 32; ++c)
        for (int r = 0; r < 14; ++r) stage.map.at(c, r) = r >= 12 ? 1 : (r == 3 && c % 5 == 0 ? 2 : kEmptyCell);
    Bitmap tiles(256, 16);
    tiles.fill(0, 0, 256, 16, Rgb{90, 70, 160});
    auto game = std::make_unique<Game>(GameData{Sheet(320, 96), Sheet(32, 96), std::move(tiles), std::move(stage), {}});
    game->Player().SetPX(240.0f); // the camera away from its bounds
    for (int i = 0; i < 120; ++i) game->StepFrame(Keys{});
    return game;
}

// The widest player's stage (largest_stage.hpp) with the most things a stage holds, 1024: 256
// walkers pacing the ledges (two a ledge), and spikes, gems, targets and checkpoints in turn along
// the stage above them, out of the hero's and the shots' way; the hero mid-stage on the floor.
std::unique_ptr<Game> ThingsWorld() {
    MapData stage = bench::LargestStage(false);
    StageMarks marks;
    marks.start = StagePoint{stage.width / 2, stage.height - kTileSize};
    for (int k = 0; k < 128; ++k) // the ledges: columns 7k .. 7k + 2 of row 9
        for (const int at : {8, 40})
            marks.things.push_back(
                StageThing{ThingKind::Walker, Rect{k * 7 * kTileSize + at, 9 * kTileSize, 0, 0}, k % 2 == 0});
    for (int k = 0; marks.things.size() < kMaxStageThings; ++k) {
        const int x = 16 + k * 21;
        switch (k % 4) {
        case 0: marks.things.push_back(StageThing{ThingKind::Spikes, Rect{x - 8, 20, 16, 8}, false}); break;
        case 1: marks.things.push_back(StageThing{ThingKind::Gem, Rect{x, 60, 0, 0}, false}); break;
        case 2: marks.things.push_back(StageThing{ThingKind::Target, Rect{x, 80, 0, 0}, false}); break;
        default: marks.things.push_back(StageThing{ThingKind::Checkpoint, Rect{x, 130, 0, 0}, false}); break;
        }
    }
    Bitmap tiles(256, 16);
    tiles.fill(0, 0, 256, 16, Rgb{90, 70, 160});
    auto game = std::make_unique<Game>(
        GameData{Sheet(320, 96), Sheet(32, 96), std::move(tiles), std::move(stage), std::move(marks)});
    for (int i = 0; i < 120; ++i) game->StepFrame(Keys{});
    return game;
}

void RunFrames(benchmark::State& state, bool cameraMoves = false, bool things = false) {
    auto game = things ? ThingsWorld() : BenchWorld();
    Vantor& hero = game->Player();
    for (int i = 0; i < 3; ++i) {
        game->Shoot();
        hero.FireLatch = 0;
        game->Shots().back()->FX = hero.PX + 8.0f * static_cast<float>(i);
    }
    const float standX = hero.PX;
    bool odd = false;
    for (auto _ : state) {
        if (cameraMoves) {
            hero.SetPX(odd ? standX + 1.0f : standX);
            odd = !odd;
        }
        // Keep the three shots on screen: put each back where it started before the frame.
        float x = hero.PX;
        for (auto& shot : game->Shots()) {
            shot->FX = x;
            x += 8.0f;
        }
        game->StepFrame(Keys{});
        benchmark::DoNotOptimize(game->BackBuffer().data());
        benchmark::ClobberMemory();
    }
    if (game->Shots().size() != 3) state.SkipWithError("the shots did not stay alive");
    if (things && (game->RunFrames() < 120 || game->Things().GemsTaken() != 0))
        state.SkipWithError("the hero was hurt or took a gem: the stage is not the one meant");
}
void BM_FullFrameThreeShots(benchmark::State& state) { RunFrames(state); }
BENCHMARK(BM_FullFrameThreeShots);
void BM_FullFrameThreeShotsOn(benchmark::State& state, BlitIsa isa) {
    const bench::ForcedBlitIsa forced(state, isa);
    if (forced.ok()) RunFrames(state);
}
BENCHMARK_CAPTURE(BM_FullFrameThreeShotsOn, portable, BlitIsa::Portable);
BENCHMARK_CAPTURE(BM_FullFrameThreeShotsOn, avx2, BlitIsa::Avx2);
BENCHMARK_CAPTURE(BM_FullFrameThreeShotsOn, avx512, BlitIsa::Avx512);
void BM_FullFrameThreeShotsScrolling(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_FullFrameThreeShotsScrolling);
// The same frame on the stage with 1024 things: its rules, its things drawn and its clock.
void BM_FullFrameThreeShotsThings(benchmark::State& state) { RunFrames(state, false, true); }
BENCHMARK(BM_FullFrameThreeShotsThings);
void BM_FullFrameThreeShotsThingsScrolling(benchmark::State& state) { RunFrames(state, true, true); }
BENCHMARK(BM_FullFrameThreeShotsThingsScrolling);

// The least that six walkers in a still view add to a frame, whatever finds them: each one's last
// block put back from the stage's band, then its picture drawn one pixel on, with the kernels the
// frames use. No rule, no search, no text: only the pixels a picture must change for them.
void BM_SixWalkersRedrawn(benchmark::State& state) {
    MapData stage = bench::LargestStage(false);
    Bitmap tiles(256, 16);
    tiles.fill(0, 0, 256, 16, Rgb{90, 70, 160});
    const Camera cam = PlaceCamera(8000, stage.height - 48, stage.width, stage.height);
    Background background(stage.map, tiles, stage.width, stage.height,
                          Camera{stage.width - kViewWidth, stage.height - kViewHeight});
    Bitmap back(kViewWidth, kViewHeight);
    background.Draw(back, cam);
    const ThingArt& art = BuiltInThingArt();
    Obj walker;
    walker.Image = &art.image[ThingArt::Walker];
    walker.Mask = &art.mask[ThingArt::Walker];
    int step = 0;
    for (auto _ : state) {
        for (int k = 0; k < 6; ++k) {
            const int x = 8 + k * 40 + step, y = 96;
            background.Copy(back, cam, Rect{x - 1 + 2 * step, y, 16, 16}); // where it was
            DrawSprite(back, x, y, 16, 16, walker, 0, 0, Facing::Right);
        }
        step ^= 1;
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SixWalkersRedrawn);

} // namespace

namespace {

// The largest player's stages (largest_stage.hpp), over a tile sheet of one colour.
GameData LargestStageData(bool tall = false) {
    MapData stage = bench::LargestStage(tall);
    Bitmap tiles(256, 16);
    tiles.fill(0, 0, 256, 16, Rgb{90, 70, 160});
    return GameData{Sheet(320, 96), Sheet(32, 96), std::move(tiles), std::move(stage), StageMarks{}};
}

// Start-up on it, up to the first picture: the game built and its first frame stepped, which draws
// the stage's first band.
void BM_StartLargestStage(benchmark::State& state) {
    const GameData data = LargestStageData(state.range(0) != 0);
    for (auto _ : state) {
        GameData copy{data.heroSheet, data.shotSheet, data.tileSheet, data.stage, data.playerStage};
        auto game = std::make_unique<Game>(std::move(copy));
        game->StepFrame(Keys{});
        benchmark::DoNotOptimize(game->BackBuffer().data());
    }
}
BENCHMARK(BM_StartLargestStage)->ArgName("tall")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The dearest frame on it: one whose camera has just come into a band not drawn before (the hero
// put 128 pixels further right, mid-stage), which draws that band. The counter stage_MiB is what
// the stage holds once every band is drawn, after the hero has crossed the whole stage.
void BM_FrameDrawingABand(benchmark::State& state) {
    const GameData data = LargestStageData(state.range(0) != 0);
    std::size_t allBands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameData copy{data.heroSheet, data.shotSheet, data.tileSheet, data.stage, data.playerStage};
        auto game = std::make_unique<Game>(std::move(copy));
        Vantor& hero = game->Player();
        hero.SetPX(static_cast<float>(game->ExtentWidth() / 2));
        game->StepFrame(Keys{});
        hero.SetPX(hero.PX + static_cast<float>(StageBands::kBandStep));
        state.ResumeTiming();
        game->StepFrame(Keys{});
        benchmark::DoNotOptimize(game->BackBuffer().data());
        state.PauseTiming();
        if (allBands == 0) {
            for (float x = 0; x < static_cast<float>(game->ExtentWidth()); x += StageBands::kBandStep / 2) {
                hero.SetPX(x);
                game->StepFrame(Keys{});
            }
            allBands = game->StageBytes();
        }
        game.reset();
        state.ResumeTiming();
    }
    state.counters["stage_MiB"] = static_cast<double>(allBands) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FrameDrawingABand)->ArgName("tall")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A frame on the widest with the camera moving, mid-stage, every band it uses drawn: as
// BM_FullFrameThreeShotsScrolling, on a stage 16384 pixels wide.
void BM_FullFrameLargestStageScrolling(benchmark::State& state) {
    auto game = std::make_unique<Game>(LargestStageData());
    Vantor& hero = game->Player();
    hero.SetPX(8000.0f);
    for (int i = 0; i < 120; ++i) game->StepFrame(Keys{});
    const float standX = hero.PX;
    bool odd = false;
    for (auto _ : state) {
        hero.SetPX(odd ? standX + 1.0f : standX);
        odd = !odd;
        game->StepFrame(Keys{});
        benchmark::DoNotOptimize(game->BackBuffer().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullFrameLargestStageScrolling);

} // namespace
