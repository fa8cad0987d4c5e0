// The stage maker on the largest player's stages: a painted cell's update of the editor's stage
// image, a resize (the image drawn anew), and "play the edited stage" up to its first picture.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/data_files.hpp"
#include "game/player_stage.hpp"
#include "game/stage_editor.hpp"
#include "gfx/bmp.hpp"
#include "host/session.hpp"
#include "largest_stage.hpp"

namespace {

using namespace kelvane;

// A tile sheet of 32 tiles, each a flat colour.
Bitmap Tiles() {
    Bitmap b(256, 32);
    for (int n = 0; n < 32; ++n)
        b.fill((n % 16) * 16, (n / 16) * 16, 16, 16, Rgb{static_cast<std::uint8_t>(n * 8), 90, 160});
    return b;
}

using bench::LargestStage;

// An editor on the game's stage, then on the largest one.
std::unique_ptr<StageEditor> LargestStageEditor(bool tall) {
    MapData builtIn;
    builtIn.width = 512;
    builtIn.height = 224;
    builtIn.map = TileMap(32, 14);
    auto editor = std::make_unique<StageEditor>(Tiles(), std::move(builtIn));
    StageMarks marks;
    marks.start = StagePoint{40, LargestStage(tall).height - kTileSize};
    editor->Load(PlayerStageData{LargestStage(tall), marks, "largest"});
    return editor;
}

// One cell painted, the image's block redrawn and the change recorded for undo: a different tile
// each time, in a cell that moves over the stage.
void BM_EditorPaintCell(benchmark::State& state) {
    auto editor = LargestStageEditor(state.range(0) != 0);
    const int columns = editor->Columns(), rows = editor->Rows();
    int k = 0;
    for (auto _ : state) {
        editor->Paint(k % columns, (k / 7) % rows, k % 31);
        benchmark::DoNotOptimize(editor->TakeImageChange());
        ++k;
    }
}
BENCHMARK(BM_EditorPaintCell)->ArgName("tall")->Arg(0)->Arg(1);

// A column removed at the right, then added again: the image drawn anew twice.
void BM_EditorResize(benchmark::State& state) {
    auto editor = LargestStageEditor(state.range(0) != 0);
    for (auto _ : state) {
        editor->Resize(StageSide::Right, -1);
        editor->Resize(StageSide::Right, 1);
        benchmark::DoNotOptimize(editor->Image().data());
    }
}
BENCHMARK(BM_EditorResize)->ArgName("tall")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class NullPlatform final : public Platform {
public:
    Keys PollKeys() override { return Keys{}; }
    void Present(const Bitmap& picture) override { benchmark::DoNotOptimize(picture.data()); }
    void ReportStartupError(const std::string& message) override { throw std::runtime_error(message); }
    void ReportUnplayableStage(const std::string& message) override { throw std::runtime_error(message); }
};

// "Play the edited stage": the edited stage handed to a new session, which reads and decodes the
// sheets as a page's session does, builds the game and presents its first frame.
void BM_EditorPlay(benchmark::State& state) {
    auto editor = LargestStageEditor(state.range(0) != 0);
    const Bitmap hero(320, 96), shot(32, 96);
    const std::vector<std::uint8_t> heroBmp = EncodeBmp(hero), shotBmp = EncodeBmp(shot),
                                    tilesBmp = EncodeBmp(editor->TileSheet());
    const DataFileReader files = [&](const std::string& name) -> std::optional<DataFile> {
        if (name == kHeroSheetFile) return DataFile{name, heroBmp};
        if (name == kShotSheetFile) return DataFile{name, shotBmp};
        return DataFile{name, tilesBmp};
    };
    NullPlatform platform;
    Session session;
    for (auto _ : state) {
        if (session.Start(platform, files, editor->ToPlayerStage("largest")) != StartUp::Started) {
            state.SkipWithError("the edited stage did not start");
            return;
        }
        session.Frame(platform);
    }
}
BENCHMARK(BM_EditorPlay)->ArgName("tall")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
