// The game's command line: the options, --help and --version, and usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_io.hpp"
#include "host/command_line.hpp"

namespace kelvane::testing {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, NoArgumentsRunsTheGameAsItAlwaysIs) {
    const CommandLine line = ReadCommandLine({}, "1.0");
    EXPECT_TRUE(line.run);
    EXPECT_EQ(line.options.scale, 1);
    EXPECT_FALSE(line.options.fullscreen);
    EXPECT_FALSE(line.options.record);
    EXPECT_FALSE(line.options.play);
}

TEST(CommandLine, OptionsTakeTheirValueNextOrAfterEquals) {
    struct Case {
        Args args;
        int scale;
        bool fullscreen;
        const char* record; // "" for none
        const char* play;
    };
    const Case cases[] = {
        {{"--scale", "3"}, 3, false, "", ""},
        {{"--scale=2"}, 2, false, "", ""},
        {{"--scale", "16"}, 16, false, "", ""},
        {{"--scale", "1"}, 1, false, "", ""},
        {{"--fullscreen"}, 1, true, "", ""},
        {{"--record", "run.movie"}, 1, false, "run.movie", ""},
        {{"--play=a b.movie"}, 1, false, "", "a b.movie"},
        {{"--scale", "2", "--fullscreen", "--play", "in.movie", "--record", "out.movie"}, 2, true, "out.movie",
         "in.movie"},
        {{"--record", "-x.movie"}, 1, false, "-x.movie", ""}, // a value is taken as it is
        {{"--scale", "2", "--scale", "4"}, 4, false, "", ""}, // the last one counts
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        const CommandLine line = ReadCommandLine(c.args, "1.0");
        ASSERT_TRUE(line.run) << shown << ": " << line.reply;
        EXPECT_EQ(line.options.scale, c.scale) << shown;
        EXPECT_EQ(line.options.fullscreen, c.fullscreen) << shown;
        EXPECT_EQ(line.options.record ? DisplayName(*line.options.record) : "", c.record) << shown;
        EXPECT_EQ(line.options.play ? DisplayName(*line.options.play) : "", c.play) << shown;
    }
}

TEST(CommandLine, FileNamesAreUtf8) {
    const CommandLine line = ReadCommandLine({"--record", "r\xC3\xA9sum\xC3\xA9.movie"}, "1.0");
    ASSERT_TRUE(line.options.record);
    EXPECT_TRUE(line.options.record->u8string() == u8"résumé.movie");
}

TEST(CommandLine, HelpAndVersionReplyWithoutRunning) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--scale", "2", "--help"}}) {
        const CommandLine line = ReadCommandLine(args, "1.0");
        EXPECT_FALSE(line.run);
        EXPECT_EQ(line.exitStatus, 0);
        EXPECT_EQ(line.reply, kGameUsage);
    }
    EXPECT_EQ(std::string(kGameUsage).rfind("usage: kelvane ", 0), 0u);
    const CommandLine version = ReadCommandLine({"--version"}, "1.0");
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.reply, "kelvane 1.0\n");
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongThenTheUsageWithStatus2) {
    struct Case {
        Args args;
        const char* says;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--scales=2"}, "unknown option --scales=2"},
        {{"game.movie"}, "unexpected argument \"game.movie\""},
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "0"}, "bad scale \"0\""},
        {{"--scale", "17"}, "bad scale \"17\""},
        {{"--scale", "-2"}, "bad scale \"-2\""},
        {{"--scale", "2x"}, "bad scale \"2x\""},
        {{"--scale="}, "bad scale \"\""},
        {{"--scale", "99999999999"}, "bad scale"},
        {{"--record"}, "--record needs a value"},
        {{"--record="}, "--record needs a file"},
        {{"--play", ""}, "--play needs a file"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        {{"--version", "--bogus"}, "unknown option --bogus"}, // an error wins over a reply
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        const CommandLine line = ReadCommandLine(c.args, "1.0");
        EXPECT_FALSE(line.run) << shown;
        EXPECT_EQ(line.exitStatus, 2) << shown;
        EXPECT_EQ(line.reply.rfind(std::string("kelvane: ") + c.says, 0), 0u) << shown << ": " << line.reply;
        EXPECT_NE(line.reply.find(kGameUsage), std::string::npos) << shown;
    }
}

} // namespace
} // namespace kelvane::testing
