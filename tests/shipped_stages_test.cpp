// --stage NAME: the stages of a folder found by their names, and what the game's command line
// makes of one that none of them has.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/data_files.hpp"
#include "host/args.hpp"
#include "host/command_line.hpp"
#include "host/file_io.hpp"
#include "host/shipped_stages.hpp"
#include "game_fixture.hpp"
#include "scratch_dir.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

// A Tiled map of the smallest stage, named `name` when one is given.
void WriteMap(const fs::path& file, const std::optional<std::string>& name) {
    const std::string properties =
        name ? R"("properties": [{"name": "name", "type": "string", "value": ")" + *name + "\"}], " : "";
    const std::string json = R"({"type": "map", "orientation": "orthogonal", "width": 16, "height": 14,
 "tilewidth": 16, "tileheight": 16, )" +
                             properties +
                             R"("tilesets": [{"firstgid": 1, "tilewidth": 16, "tileheight": 16, "tilecount": 32}],
 "layers": [{"type": "tilelayer", "name": "stage", "width": 16, "height": 14, "data": [)" +
                             FloorGidsCsv() + "]}]}";
    WriteWholeFile(file, std::vector<std::uint8_t>(json.begin(), json.end()));
}

// A folder of stages: named ones, one that goes by its file's name, one that cannot be read, and
// what is no stage. "other.tmj" gives itself the name "Plain", which "plain.dat" has from its file.
class ShippedStagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(stages_);
        WriteMap(stages_ / "crystal-run.tmj", "Crystal Run");
        WriteMap(stages_ / "other.tmj", "Plain");
        WriteWholeFile(stages_ / "plain.dat", EncodeMap(256, 224, TileMap(16, 14)));
        WriteWholeFile(stages_ / "broken.tmj", std::vector<std::uint8_t>{'{'});
        WriteWholeFile(stages_ / "notes.txt", std::vector<std::uint8_t>{'x'});
        fs::create_directories(stages_ / "folder.tmj");
        WriteWholeFile(dir_ / "loose", std::vector<std::uint8_t>{'x'});
    }
    ScratchDir scratch_;
    fs::path dir_ = scratch_.path();
    fs::path stages_ = dir_ / "stages";
};

TEST_F(ShippedStagesTest, AreTheFolderStageFilesByTheirNames) {
    const std::vector<ShippedStage> stages = ShippedStagesIn(stages_);
    std::vector<std::string> seen;
    for (const ShippedStage& s : stages) seen.push_back(DisplayName(s.file.filename()) + "=" + s.name);
    EXPECT_EQ(seen, (std::vector<std::string>{"broken.tmj=broken", "crystal-run.tmj=Crystal Run", "other.tmj=Plain",
                                              "plain.dat=plain"}));
    EXPECT_TRUE(ShippedStagesIn(dir_ / "none").empty());
}

TEST_F(ShippedStagesTest, AStageIsFoundByItsNameOrItsFilesCaseAside) {
    struct Case {
        fs::path arg, file;
    };
    for (const Case& c : {
             Case{"crystal run", stages_ / "crystal-run.tmj"}, // its name
             Case{"CRYSTAL-RUN", stages_ / "crystal-run.tmj"}, // its file's
             Case{"plain", stages_ / "other.tmj"},             // a name before a file's
             Case{"Broken", stages_ / "broken.tmj"},           // start-up says what is wrong
             Case{"gone.tmj", "gone.tmj"},                     // a stage file's name: not looked up
             Case{"Crystal Run.TMX", "Crystal Run.TMX"},       // nor in capitals
             Case{dir_ / "loose", dir_ / "loose"},             // a file that is there
         }) {
        SCOPED_TRACE(c.arg.string());
        EXPECT_EQ(FindStage(c.arg, stages_), c.file);
    }
}

TEST_F(ShippedStagesTest, NoneOfThatNameIsAUsageErrorListingThem) {
    struct Case {
        fs::path arg, folder;
        std::string message;
    };
    for (const Case& c : {
             Case{"crystal", stages_,
                  "--stage \"crystal\": there is no such file, and none of our stages has that name: they are "
                  "\"broken\", "
                  "\"Crystal Run\", \"Plain\" and \"plain\" (or give a stage file: .dat, .tmj, .json or .tmx)"},
             Case{dir_, stages_, "none of our stages has that name"}, // a folder is no stage file
             Case{"crystal run", dir_ / "none",
                  "--stage \"crystal run\": there is no such file, and no stages of ours to look for it among (in " +
                      DisplayName(dir_ / "none") + ")"},
         }) {
        SCOPED_TRACE(c.arg.string());
        try {
            FindStage(c.arg, c.folder);
            ADD_FAILURE() << "found";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The game's command line: a name becomes the stage's file, and a name none has is the usage
// error with status 2 that --stage's other mistakes are.
TEST_F(ShippedStagesTest, TheGameFindsItsStageByNameOrRepliesWithTheUsage) {
    CommandLine line = ReadCommandLine({"--stage", "Crystal Run", "--scale", "2"}, "1.0");
    FindNamedStage(line, stages_);
    EXPECT_TRUE(line.run);
    EXPECT_EQ(line.options.stage, stages_ / "crystal-run.tmj");
    EXPECT_EQ(line.options.scale, 2);

    line = ReadCommandLine({"--stage=nowhere"}, "1.0");
    FindNamedStage(line, stages_);
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.exitStatus, 2);
    EXPECT_EQ(line.reply.rfind("kelvane: --stage \"nowhere\": there is no such file", 0), 0u) << line.reply;
    EXPECT_NE(line.reply.find("\"Crystal Run\""), std::string::npos) << line.reply;
    EXPECT_NE(line.reply.find("\nusage: kelvane"), std::string::npos) << line.reply;

    // A line that replies already, or runs the game's own stage, is left as it is.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--stage", "nowhere", "--help"}, std::vector<std::string>{"--fit"}}) {
        const CommandLine read = ReadCommandLine(args, "1.0");
        line = read;
        FindNamedStage(line, stages_);
        EXPECT_EQ(line.run, read.run);
        EXPECT_EQ(line.reply, read.reply);
        EXPECT_EQ(line.options.stage, read.options.stage);
    }
}

// The stages we ship answer to their names in the folder the build puts beside the game.
TEST(ShippedStages, AnswerToTheirNames) {
    const fs::path built = fs::path(KELVANE_DATA_DIR) / "stages";
    EXPECT_EQ(FindStage("the shaft", built), built / "the-shaft.tmj");
    EXPECT_EQ(FindStage("Crystal Run", built), built / "crystal-run.tmj");
    EXPECT_EQ(FindStage("crawlway", built), built / "crawlway.tmj");
}

} // namespace
} // namespace kelvane::testing
