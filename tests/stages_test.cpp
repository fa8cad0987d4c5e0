// The stages we ship (assets/stages): the committed Tiled maps are their sources converted, each
// stage's movie plays to its goal, and none is finished by holding Right alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "host/file_io.hpp"
#include "host/stage_file.hpp"
#include "replay_lib.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = fs::path(KELVANE_SOURCE_DIR) / "assets" / "stages";
const fs::path kBuiltDir = fs::path(KELVANE_DATA_DIR) / "stages";

struct ShippedStage {
    const char* name;           // the file's
    const char* title;          // the stage's name for players
    int minColumns, maxColumns; // the stage's extent in cells
    int minRows, maxRows;
};
// The long run over pits, the crawl under low walls, the tall climb, and every thing at once.
constexpr std::array<ShippedStage, 4> kStages{{
    {"crystal-run", "Crystal Run", 150, 250, 14, 14},
    {"crawlway", "Crawlway", 16, 1024, 14, 14},
    {"the-shaft", "The Shaft", 16, 1024, 15, 64},
    {"proving-ground", "Proving Ground", 16, 1024, 14, 14},
}};

std::string Quoted(const fs::path& p) {
    std::string q = "\"";
    q += p.string();
    q += '"';
    return q;
}

std::string Stem(const fs::path& source) {
    const std::string file = source.filename().string();
    return file.substr(0, file.size() - std::string(".stage.txt").size());
}

// Every source has its map committed beside it, byte for byte what the build makes of it, and
// every committed map has a source.
TEST(ShippedStages, CommittedMapsAreTheirSourcesConverted) {
    std::set<std::string> sources, maps;
    for (const fs::directory_entry& e : fs::directory_iterator(kSourceDir)) {
        const std::string file = e.path().filename().string();
        if (file.ends_with(".stage.txt")) sources.insert(Stem(e.path()));
        if (e.path().extension() == ".tmj") maps.insert(e.path().stem().string());
    }
    std::set<std::string> listed;
    for (const ShippedStage& s : kStages) listed.insert(s.name);
    EXPECT_EQ(sources, listed) << "assets/stages holds other stages than this test knows";
    EXPECT_EQ(maps, sources) << "each assets/stages/NAME.stage.txt needs its NAME.tmj and no more";
    for (const std::string& name : sources) {
        SCOPED_TRACE(name);
        const fs::path committed = kSourceDir / (name + ".tmj"), built = kBuiltDir / (name + ".tmj");
        ASSERT_TRUE(fs::exists(built)) << built;
        ASSERT_TRUE(fs::exists(committed)) << committed;
        EXPECT_TRUE(ReadWholeFile(committed) == ReadWholeFile(built))
            << committed.string() << " differs from its source's conversion: "
            << "cmake --build BUILD_DIR --target kelvane_update_stages writes it anew";
    }
}

TEST(ShippedStages, HaveTheirNameExtentAStartAndAGoal) {
    for (const ShippedStage& s : kStages) {
        SCOPED_TRACE(s.name);
        const PlayerStageData stage = LoadPlayerStage(kBuiltDir / (std::string(s.name) + ".tmj"));
        EXPECT_EQ(stage.name, s.title);
        EXPECT_GE(stage.stage.map.columns(), s.minColumns);
        EXPECT_LE(stage.stage.map.columns(), s.maxColumns);
        EXPECT_GE(stage.stage.map.rows(), s.minRows);
        EXPECT_LE(stage.stage.map.rows(), s.maxRows);
        EXPECT_TRUE(stage.marks.start.has_value());
        EXPECT_TRUE(stage.marks.goal.has_value());
    }
}

// kelvane-replay plays each stage's movie and tells one finished run, on the movie's last frame:
// the movie ends at the goal.
TEST(ShippedStages, EachMoviePlaysToTheGoal) {
    for (const ShippedStage& s : kStages) {
        SCOPED_TRACE(s.name);
        const fs::path movie = kSourceDir / (std::string(s.name) + ".movie");
        const std::uint64_t frames = LoadMovie(movie).frames;
        std::string command = Quoted(fs::path(KELVANE_BIN_DIR) / "kelvane-replay");
        command += " --stage ";
        command += Quoted(kBuiltDir / (std::string(s.name) + ".tmj"));
        command += ' ';
        command += Quoted(movie);
        command += " 2>&1";
        std::string told;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe)) told += buf.data();
        EXPECT_EQ(pclose(pipe), 0) << told;
        // The things' events before it, if any; the goal's line last, and only there.
        const std::string n = std::to_string(frames);
        std::string expected = "kelvane-replay: frame ";
        expected.append(n).append(": goal in ").append(n).append(" frames (");
        const std::size_t lastLine = told.rfind('\n', told.size() - 2) + 1; // npos + 1 is 0
        EXPECT_EQ(told.find(expected), lastLine) << told;
        EXPECT_EQ(told.find(": goal in "), told.rfind(": goal in ")) << "one finished run: " << told;
    }
}

// Proving Ground's movie meets every thing, and kelvane-replay tells each event as it happens.
TEST(ShippedStages, ProvingGroundsMovieMeetsEveryThing) {
    std::string command = Quoted(fs::path(KELVANE_BIN_DIR) / "kelvane-replay");
    command += " --stage " + Quoted(kBuiltDir / "proving-ground.tmj") + " " +
               Quoted(kSourceDir / "proving-ground.movie") + " 2>&1";
    std::string told;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe)) told += buf.data();
    EXPECT_EQ(pclose(pipe), 0) << told;
    EXPECT_EQ(told, "kelvane-replay: frame 58: gem 0 at (120, 192) collected\n"
                    "kelvane-replay: frame 144: gem 2 at (248, 150) collected\n"
                    "kelvane-replay: frame 150: walker 4 at (480, 192) removed by a shot\n"
                    "kelvane-replay: frame 202: checkpoint 3 at (336, 192) touched: the place of restarts\n"
                    "kelvane-replay: frame 251: restart at the checkpoint: hurt by spikes\n"
                    "kelvane-replay: frame 308: walker 4 at (480, 192) removed by a shot\n"
                    "kelvane-replay: frame 483: target 5 at (656, 192) broken by a shot\n"
                    "kelvane-replay: frame 556: gem 6 at (688, 192) collected\n"
                    "kelvane-replay: frame 582: goal in 582 frames (9.70 s), gems 3 of 3, targets 1 of 1, best 582 "
                    "frames (9.70 s)\n");
}

// The pits, walls and ledges are in the way: walking right for a minute finishes no run.
TEST(ShippedStages, HoldingRightAloneNeverReachesTheGoal) {
    const Movie right = ParseMovieText("R*3600\n");
    for (const ShippedStage& s : kStages) {
        SCOPED_TRACE(s.name);
        PlayerStageData stage = LoadPlayerStage(kBuiltDir / (std::string(s.name) + ".tmj"));
        Game game(*LoadGameData(FilesIn(fs::path(KELVANE_DATA_DIR)), std::move(stage)));
        bool finished = false;
        RunMovie(
            game, right, right.frames, [&](std::uint64_t, const Game& g) { finished |= g.FinishedRun().has_value(); },
            [](std::uint64_t) { return false; });
        EXPECT_FALSE(finished);
    }
}

} // namespace
} // namespace kelvane
