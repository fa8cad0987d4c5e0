// The block transfers of a frame: the background copy and the sprite blit.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "floor.hpp"
#include "gfx/sprite.hpp"
#include "game/stage.hpp"

namespace {

using namespace kelvane;

// A stage image with some texture, so that nothing is all zero.
Bitmap PatternedBitmap(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.set_pixel(
                x, y,
                Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y)});
    return b;
}

// The background copy of one frame as the game makes it: from the bands of a 512 x 224 stage, every
// cell a tile of a patterned sheet, under a camera in mid-stage (CamX 131: inside the second band,
// not at its first column). Unbanded: straight from the whole stage image.
void DrawBackgrounds(benchmark::State& state, bool banded = true) {
    TileMap map(32, 14);
    for (int row = 0; row < map.rows(); ++row)
        for (int column = 0; column < map.columns(); ++column) map.at(column, row) = (column * 7 + row * 3) % 32;
    const Bitmap sheet = PatternedBitmap(256, 32);
    Background background(map, sheet, 512, 224, Camera{banded ? 512 - kViewWidth : -1, 0});
    Bitmap back(kViewWidth, kViewHeight);
    const Camera cam = PlaceCamera(243, 100, 512, 224);
    for (auto _ : state) {
        background.Copy(back, cam, Rect{0, 0, kViewWidth, kViewHeight});
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bench::kBackBufferBytes));
}
void BM_DrawBackground(benchmark::State& state) { DrawBackgrounds(state); }
BENCHMARK(BM_DrawBackground);
void BM_DrawBackgroundUnbanded(benchmark::State& state) { DrawBackgrounds(state, false); }
BENCHMARK(BM_DrawBackgroundUnbanded);
void BM_DrawBackgroundOn(benchmark::State& state, BlitIsa isa) {
    const bench::ForcedBlitIsa forced(state, isa);
    if (forced.ok()) DrawBackgrounds(state);
}
BENCHMARK_CAPTURE(BM_DrawBackgroundOn, portable, BlitIsa::Portable);
BENCHMARK_CAPTURE(BM_DrawBackgroundOn, avx2, BlitIsa::Avx2);
BENCHMARK_CAPTURE(BM_DrawBackgroundOn, avx512, BlitIsa::Avx512);

// The background's copy from source images of other widths: 256 (the rows are contiguous, the same
// bytes as the floor's), 384 and 416 (each 768-byte row followed by 384 or 480 bytes the copy
// skips) and 512 (the stage's width: 768 skipped bytes). What the gap between the source's rows
// costs on this machine.
void BM_CopyFromWidth(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const Bitmap source = PatternedBitmap(width, kViewHeight);
    Bitmap back(kViewWidth, kViewHeight);
    for (auto _ : state) {
        Blit(back, 0, 0, kViewWidth, kViewHeight, source, (width - kViewWidth) / 2, 0, Rop::Copy);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bench::kBackBufferBytes));
}
BENCHMARK(BM_CopyFromWidth)->ArgName("width")->Arg(256)->Arg(384)->Arg(416)->Arg(512);

// One 32 x 32 frame of a sheet whose frames are a disc on white, as the hero and shots are drawn.
void DrawSprites(benchmark::State& state) {
    const bool mirrored = state.range(0) != 0;
    Bitmap sheet(256, 32);
    sheet.fill(kWhite);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x) {
            const int cx = x % 32 - 16, cy = y - 16;
            if (cx * cx + cy * cy < 14 * 14)
                sheet.set_pixel(x, y, Rgb{static_cast<std::uint8_t>(40 + x), 90, static_cast<std::uint8_t>(y * 7)});
        }
    const Bitmap mask = MakeMask(sheet);
    Obj obj;
    obj.Width = 32;
    obj.Height = 32;
    obj.Image = &sheet;
    obj.Mask = &mask;
    Bitmap back = PatternedBitmap(kViewWidth, kViewHeight);
    for (auto _ : state) {
        DrawSprite(back, 112, 96, 32, 32, obj, 64, 0, mirrored ? Facing::Left : Facing::Right);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 32 * 32 * 3);
}
void BM_DrawSprite(benchmark::State& state) { DrawSprites(state); }
BENCHMARK(BM_DrawSprite)->ArgName("mirrored")->Arg(0)->Arg(1);
void BM_DrawSpriteOn(benchmark::State& state, BlitIsa isa) {
    const bench::ForcedBlitIsa forced(state, isa);
    if (forced.ok()) DrawSprites(state);
}
BENCHMARK_CAPTURE(BM_DrawSpriteOn, portable, BlitIsa::Portable)->ArgName("mirrored")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_DrawSpriteOn, avx2, BlitIsa::Avx2)->ArgName("mirrored")->Arg(0)->Arg(1);

} // namespace
