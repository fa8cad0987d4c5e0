// The game's command line: the options, --help and --version, and usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_io.hpp"
#include "host/command_line.hpp"

namespace kelvane::testing {
namespace {

using Args = std::vector<std::string>;

// The argument list leaves out the program's own name, so an empty list stands for a bare start.
// The second parameter is the version text, which matters here only to --version.
TEST(CommandLine, NoArgumentsRunsTheGameAsItAlwaysIs) {
    const CommandLine line = ReadCommandLine({}, "1.0");
    EXPECT_TRUE(line.run);
    EXPECT_EQ(line.options.scale, 1);
    EXPECT_FALSE(line.options.fullscreen);
    EXPECT_FALSE(line.options.record);
    EXPECT_FALSE(line.options.play);
    EXPECT_FALSE(line.options.fit);
    EXPECT_FALSE(line.options.mute);
    // Default-constructed bindings are the game's own keys, so equality means that no action was
    // rebound.
    EXPECT_TRUE(line.options.keys == KeyBindings());
}

TEST(CommandLine, OptionsTakeTheirValueNextOrAfterEquals) {
    struct Case {
        Args args;
        int scale;
        bool fullscreen;
        const char* record; // "" for none
        const char* play;
    };
    // A row that leaves out --scale expects 1, the default. 16 is the largest scale accepted: the
    // usage error test has 17 refused. The value after an option is consumed with it, so
    // "-x.movie" becomes the file to record and is not looked up as an option.
    const Case cases[] = {
        {{"--scale", "3"}, 3, false, "", ""},
        {{"--scale=2"}, 2, false, "", ""},
        {{"--scale", "16"}, 16, false, "", ""},
        {{"--scale", "1"}, 1, false, "", ""},
        {{"--fullscreen"}, 1, true, "", ""},
        {{"--record", "run.movie"}, 1, false, "run.movie", ""},
        {{"--play=a b.movie"}, 1, false, "", "a b.movie"},
        {{"--scale", "2", "--fullscreen", "--play", "in.movie", "--record", "out.movie"},
         2,
         true,
         "out.movie",
         "in.movie"},
        {{"--record", "-x.movie"}, 1, false, "-x.movie", ""}, // a value is taken as it is
        {{"--scale", "2", "--scale", "4"}, 4, false, "", ""}, // the last one counts
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        const CommandLine line = ReadCommandLine(c.args, "1.0");
        // A refused row ends the test here and shows the parser's reply, since comparing the
        // options of a command line that does not run would say little.
        ASSERT_TRUE(line.run) << shown << ": " << line.reply;
        EXPECT_EQ(line.options.scale, c.scale) << shown;
        EXPECT_EQ(line.options.fullscreen, c.fullscreen) << shown;
        // An option not given reads as "" here. That cannot be confused with an empty file name,
        // because the parser refuses one with "needs a file".
        EXPECT_EQ(line.options.record ? DisplayName(*line.options.record) : "", c.record) << shown;
        EXPECT_EQ(line.options.play ? DisplayName(*line.options.play) : "", c.play) << shown;
    }
}

TEST(CommandLine, FileNamesAreUtf8) {
    // C3 A9 is the UTF-8 form of é. A hex escape takes in all the hex digits after it, so these
    // end properly only because "s" and "." are not hex digits; a letter from a to f there would
    // be swallowed.
    const CommandLine line = ReadCommandLine({"--record", "r\xC3\xA9sum\xC3\xA9.movie"}, "1.0");
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(line.options.record);
    // u8string() gives UTF-8 whatever encoding the platform's paths use, so the same comparison
    // holds on Windows and Linux.
    EXPECT_TRUE(line.options.record->u8string() == u8"résumé.movie");
}

TEST(CommandLine, HelpAndVersionReplyWithoutRunning) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--scale", "2", "--help"}}) {
        const CommandLine line = ReadCommandLine(args, "1.0");
        EXPECT_FALSE(line.run);
        EXPECT_EQ(line.exitStatus, 0);
        // The reply is the usage alone, with no "kelvane: " line before it. The valid --scale 2
        // ahead of --help changes nothing in it.
        EXPECT_EQ(line.reply, GameUsage());
    }
    // rfind with position 0 can match only at the very start, so 0 means "begins with" and
    // anything else comes back as npos. The checks on error replies use the same idiom.
    EXPECT_EQ(GameUsage().rfind("usage: kelvane ", 0), 0u);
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
    // "--scales=2" must not pass for --scale with a letter too many, and the reply quotes the
    // whole argument. "--scale" with nothing after it lacks a value, while "--scale=" has an empty
    // one, which is a bad scale. "-2" is taken as the value and refused as a number, not as an
    // option. 99999999999 does not fit in 32 bits and must be refused, not wrapped into range.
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
        // Only the start is compared, so a row may give just the beginning of the message, as "bad
        // scale" does for the overlong number.
        EXPECT_EQ(line.reply.rfind(std::string("kelvane: ") + c.says, 0), 0u) << shown << ": " << line.reply;
        EXPECT_NE(line.reply.find(GameUsage()), std::string::npos) << shown;
    }
}

// The names of the keys an action has, in Action's order.
std::vector<std::string> KeyNames(const KeyBindings& keys) {
    std::vector<std::string> names;
    // Relies on Action's values running from 0 to kActionCount - 1 without gaps. A new action
    // lengthens the result, so the rows compared with it need another name.
    for (std::size_t a = 0; a < kActionCount; ++a) names.emplace_back(keys[static_cast<Action>(a)].name);
    return names;
}

TEST(CommandLine, KeysGiveTheActionsTheirOwnKeysAndTheRestKeepTheirs) {
    using Names = std::vector<std::string>;
    struct Case {
        Args args;
        Names keys; // left, right, down, jump, fire, pause, menu, mute
    };
    // Key names match in any case and come back in their listed spelling: "left shift" gives "Left
    // Shift". In "fire=,,jump=." the comma right after "=" is the key and the next one separates
    // the pairs. "left=z" collides with jump's default Z until the second --keys moves jump to K,
    // so a check after the first would wrongly refuse it.
    const Case cases[] = {
        {{}, {"Left", "Right", "Down", "Z", "X", "P", "Escape", "M"}},
        {{"--keys", "left=a,right=d,down=s,jump=k,fire=j,pause=p,menu=n,mute=q"},
         {"A", "D", "S", "K", "J", "P", "N", "Q"}},
        {{"--keys=jump=Space"}, {"Left", "Right", "Down", "Space", "X", "P", "Escape", "M"}},
        {{"--keys", "fire=left shift,pause=ESCAPE,menu=Tab"},
         {"Left", "Right", "Down", "Z", "Left Shift", "Escape", "Tab", "M"}},
        {{"--keys", "jump=x,fire=z"}, {"Left", "Right", "Down", "X", "Z", "P", "Escape", "M"}}, // swapped
        {{"--keys", "fire=,,jump=."}, {"Left", "Right", "Down", ".", ",", "P", "Escape", "M"}}, // the comma key
        {{"--keys", "pause=Keypad 5,left=;"}, {";", "Right", "Down", "Z", "X", "Keypad 5", "Escape", "M"}},
        {{"--keys", "left=a", "--keys", "left=b,right=n"},
         {"B", "N", "Down", "Z", "X", "P", "Escape", "M"}}, // the last counts
        {{"--keys", "left=z", "--keys", "jump=k"},
         {"Z", "Right", "Down", "K", "X", "P", "Escape", "M"}}, // checked once all are read
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        const CommandLine line = ReadCommandLine(c.args, "1.0");
        ASSERT_TRUE(line.run) << shown << ": " << line.reply;
        EXPECT_EQ(KeyNames(line.options.keys), c.keys) << shown;
    }
}

TEST(CommandLine, KeyMistakesListTheNamesWithStatus2) {
    struct Case {
        Args args;
        const char* says;
    };
    // Action names are case-sensitive, unlike key names: "Left=a" is refused, while "right=A"
    // clashes with "left=a". An action given twice within one --keys is an error, though a later
    // --keys may override an earlier one. The comma ending "left=a," starts an empty pair, hence
    // the "" in the message. Clashes name the actions in Action's order, not the order typed:
    // "pause=Left" reports left, then pause.
    const Case cases[] = {
        {{"--keys", "left=foo"}, "--keys: unknown key \"foo\" for left"},
        {{"--keys", "left=Left Alt"}, "--keys: unknown key \"Left Alt\""},
        {{"--keys", "left="}, "--keys: unknown key \"\" for left"},
        {{"--keys", "walk=a"}, "--keys: unknown action \"walk\""},
        {{"--keys", "Left=a"}, "--keys: unknown action \"Left\""},
        {{"--keys", "left=a,"}, "--keys: \"\" is not ACTION=KEY"},
        {{"--keys", "left"}, "--keys: \"left\" is not ACTION=KEY"},
        {{"--keys", "a,left=b"}, "--keys: \"a\" is not ACTION=KEY"},
        {{"--keys", "left=a,left=b"}, "--keys: left is given twice"},
        {{"--keys", "left=a,right=A"}, "--keys: the key A is both left and right"},
        {{"--keys", "jump=x"}, "--keys: the key X is both jump and fire"}, // fire keeps X
        {{"--keys", "pause=Left"}, "--keys: the key Left is both left and pause"},
        {{"--keys", "pause=Escape"}, "--keys: the key Escape is both pause and menu"}, // the menu keeps Escape
        {{"--keys", "menu=m,menu=n"}, "--keys: menu is given twice"},
        {{"--keys", "mute=P"}, "--keys: the key P is both pause and mute"},
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(c.args);
        const CommandLine line = ReadCommandLine(c.args, "1.0");
        EXPECT_FALSE(line.run) << shown;
        EXPECT_EQ(line.exitStatus, 2) << shown;
        EXPECT_EQ(line.reply.rfind(std::string("kelvane: ") + c.says, 0), 0u) << shown << ": " << line.reply;
        EXPECT_NE(line.reply.find("actions: left, right, down, jump, fire, pause, menu, mute\n"), std::string::npos)
            << shown;
        EXPECT_NE(line.reply.find(KeyNamesHelp()), std::string::npos) << shown;
        EXPECT_NE(line.reply.find(GameUsage()), std::string::npos) << shown;
    }
    // Every name is in the list.
    const std::string help = KeyNamesHelp();
    // Ties the help text to the key table: a key added to NamedKeys() must also appear in
    // KeyNamesHelp().
    for (const NamedKey& key : NamedKeys()) EXPECT_NE(help.find(key.name), std::string::npos) << key.name;
}

TEST(CommandLine, HelpShowsTheKeysInForce) {
    // The two literals join into one line, with a single line break at the end. The slide has no
    // binding of its own: it is shown as the down key plus the jump key.
    const std::string defaults = "Keys: Left and Right walk, Z jumps, Down+Z slides, X fires, P pauses and resumes, "
                                 "Escape shows the stages, M turns the sound off and on.\n";
    EXPECT_NE(ReadCommandLine({"--help"}, "1.0").reply.find(defaults), std::string::npos);
    // Pause is left out, so P must stay in the sentence. M goes from mute to menu, which is
    // allowed because mute moves to Q in the same list.
    const CommandLine own =
        ReadCommandLine({"--keys", "left=a,right=d,down=s,jump=k,fire=j,menu=m,mute=q", "--help"}, "1.0");
    EXPECT_FALSE(own.run);
    EXPECT_EQ(own.exitStatus, 0);
    EXPECT_NE(
        own.reply.find("Keys: A and D walk, K jumps, S+K slides, J fires, P pauses and resumes, M shows the stages, "
                       "Q turns the sound off and on.\n"),
        std::string::npos)
        << own.reply;
}

TEST(CommandLine, FitAndMuteAreFlags) {
    EXPECT_TRUE(ReadCommandLine({"--fit"}, "1.0").options.fit);
    EXPECT_TRUE(ReadCommandLine({"--mute"}, "1.0").options.mute);
    // A flag refuses any "=" value, even one that seems to agree with it, such as "on".
    EXPECT_EQ(ReadCommandLine({"--mute=on"}, "1.0").reply.rfind("kelvane: --mute takes no value", 0), 0u);
    // --fit does not consume the argument after it, and giving both options keeps both values.
    const CommandLine both = ReadCommandLine({"--fit", "--scale", "2"}, "1.0");
    EXPECT_TRUE(both.options.fit);
    EXPECT_EQ(both.options.scale, 2);
    const CommandLine wrong = ReadCommandLine({"--fit=yes"}, "1.0");
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_EQ(wrong.reply.rfind("kelvane: --fit takes no value", 0), 0u);
}

} // namespace
} // namespace kelvane::testing
