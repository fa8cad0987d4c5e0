// The best times: their text, the stage's key, the file kept in the user's data folder (written
// whole, a damaged one set aside, a folder that cannot be written) and where that folder is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game_fixture.hpp"
#include "host/best_times.hpp"
#include "scratch_dir.hpp"

namespace kelvane::testing {
namespace {

// Exercises the best times from the inside out: the times in memory and their text, the key
// computed from a stage, the file store working in a scratch folder, the wrapper that loads and
// saves through such a store, and last the choice of the folder from environment variables. The
// store hands its problems to a callback as lines, so the tests can check both their wording and
// how many there were. Entries come out in key order, and kA sorts before kB, which the expected
// texts and lists below rely on.
const std::string kA = "00000000000000aa", kB = "00000000000000bb";

// Binary mode keeps every byte as it is, so the result can be compared exactly with Text(). A file
// that cannot be opened reads as an empty string.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so the text can be read back on the next line.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(BestTimes, TheTextIsAHeaderThenALineAStage) {
    BestTimes times;
    // kB goes in first, yet the text expected below starts with kA: lines follow the keys, not the
    // order of recording.
    EXPECT_TRUE(times.Record(kB, "The Shaft", 700));
    EXPECT_TRUE(times.Record(kA, "Crystal\tRun\n", 1861)); // control characters shown as '?'
    EXPECT_FALSE(times.Record(kA, "Crystal Run", 1861)) << "a tie is no new best";
    EXPECT_FALSE(times.Record(kA, "Crystal Run", 1862));
    // Zero is less than 1861, so a plain comparison would take it as a new best; it has to be
    // refused separately.
    EXPECT_FALSE(times.Record(kA, "Crystal Run", 0)) << "no run takes no frame";
    EXPECT_TRUE(times.Record(kB, "The Shaft", 699));
    // A raw newline in a name would break the rule of one line a stage, so the tab and the newline
    // both appear as '?'. The shaft's line has 699, the better of its two runs.
    const std::string text = "kelvane best times 1\n"
                             "# a line a stage, by its content: KEY FRAMES NAME (the best run, in frames at 60 a "
                             "second)\n"
                             "00000000000000aa 1861 Crystal?Run?\n"
                             "00000000000000bb 699 The Shaft\n";
    EXPECT_EQ(times.Text(), text);
    const BestTimes::FromText read = BestTimes::Read(text);
    EXPECT_EQ(read.problem, std::nullopt);
    EXPECT_EQ(read.times, times);
}

TEST(BestTimes, ADamagedTextNamesItsFirstBadLineAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::uint64_t>> kept;
        // Unset when the text reads without complaint. An empty text is fine, as is a header
        // alone, but a text that has lines and never reaches the header is a problem.
        std::optional<std::string> problem;
    };
    const std::string head = "kelvane best times 1\n";
    const std::string bad = " is not KEY FRAMES NAME (16 hexadecimal digits, a number of frames, a name)";
    const Case cases[] = {
        {"", {}, std::nullopt},
        {head, {}, std::nullopt},
        {"# comment\r\n\r\n" + head + "00000000000000aa 5 A\r\n", {{kA, 5}}, std::nullopt}, // CRLF lines
        {head + "00000000000000aa 5\n", {{kA, 5}}, std::nullopt},                           // no name
        {head + "00000000000000aa 9 A\n00000000000000aa 7 A\n", {{kA, 7}}, std::nullopt},   // twice: the best
        {head + "00000000000000aa 18446744073709551615 A\n", {{kA, 18446744073709551615u}}, std::nullopt},
        // Each field at its edge.
        {head + "00000000000000aa 0 A\n00000000000000bb 3 B\n", {{kB, 3}}, "line 2" + bad},
        {head + "00000000000000aa 18446744073709551616 A\n", {}, "line 2" + bad}, // one past 2^64 - 1
        {head + "0000000000000aa 5 A\n", {}, "line 2" + bad},                     // 15 digits
        {head + "000000000000000aa 5 A\n", {}, "line 2" + bad},                   // 17 digits
        {head + "00000000000000AA 5 A\n", {}, "line 2" + bad},                    // capitals
        {head + "00000000000000aa 5x A\n00000000000000bb 3 B\n", {{kB, 3}}, "line 2" + bad},
        {head + "00000000000000aa -5 A\n", {}, "line 2" + bad},
        {head + "00000000000000aa\n", {}, "line 2" + bad},
        {head + "00000000000000bb 3 B\ngarbage\n00000000000000aa 4 A\nmore\n", {{kA, 4}, {kB, 3}}, "line 3" + bad},
        // Not a file of ours at all.
        {"kelvane best times 2\n00000000000000aa 5 A\n", {}, "line 1 is not \"kelvane best times 1\""},
        {std::string("\x89PNG\r\n\x1a\n", 8), {}, "line 1 is not \"kelvane best times 1\""},
        {"# only a comment\n", {}, "line 1 ends before \"kelvane best times 1\""},
    };
    for (const Case& c : cases) {
        const BestTimes::FromText read = BestTimes::Read(c.text);
        EXPECT_EQ(read.problem, c.problem) << c.text;
        std::vector<std::pair<std::string, std::uint64_t>> kept;
        for (const auto& [key, entry] : read.times.entries()) kept.emplace_back(key, entry.frames);
        EXPECT_EQ(kept, c.kept) << c.text;
    }
}

TEST(BestTimes, AStagesKeyIsItsContentNotItsName) {
    const PlayerStageData stage{StageFromText(FlatStage()), StageMarks{StagePoint{40, 208}, Rect{30, 180, 20, 20}},
                                "a.tmj", "A"};
    const std::string key = StageContentKey(stage);
    // The same form the reader demands, which refuses 15 or 17 digits and capitals, so a key
    // written to the file can be read back.
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    PlayerStageData renamed = stage;
    renamed.name = "B";
    renamed.label = "b.tmx";
    EXPECT_EQ(StageContentKey(renamed), key);
    // Any change to what is played is another stage: a cell, the start, the goal, a thing, each by
    // one.
    PlayerStageData withGem = stage;
    withGem.marks.things.push_back(StageThing{ThingKind::Gem, Rect{100, 200, 0, 0}, false});
    // The cases with things are compared with this key, not with the bare stage's: against that
    // one they could differ merely by having a gem at all.
    const std::string gemKey = StageContentKey(withGem);
    EXPECT_NE(gemKey, key);
    // Five copies, each changed in one respect: kind, x from 100 to 101, y from 200 to 199,
    // starting direction, and a second thing identical to the first. The last shows that a
    // duplicate counts too.
    std::vector<PlayerStageData> things(5, withGem);
    things[0].marks.things[0].kind = ThingKind::Target;
    things[1].marks.things[0].area.x = 101;
    things[2].marks.things[0].area.y = 199;
    things[3].marks.things[0].startsRight = true;
    things[4].marks.things.push_back(things[4].marks.things[0]);
    for (const PlayerStageData& other : things) EXPECT_NE(StageContentKey(other), gemKey);
    // Six copies of the stage without things, again with one change each. Removing the start or
    // the goal must alter the key just as moving it does.
    std::vector<PlayerStageData> others(6, stage);
    others[0].stage = StageFromText([] {
        std::vector<std::string> rows = FlatStage();
        rows[3][4] = '#';
        return rows;
    }());
    others[1].marks.start = StagePoint{41, 208};
    others[2].marks.start = std::nullopt;
    others[3].marks.goal = Rect{30, 180, 20, 21};
    others[4].marks.goal = std::nullopt;
    others[5].marks.goal = Rect{30, 181, 20, 20};
    for (const PlayerStageData& other : others) EXPECT_NE(StageContentKey(other), key);
}

// The store's problems, as the game tells them.
struct Reports {
    std::vector<std::string> lines;
    // The callback holds a pointer to this object, so a Reports must outlive whatever keeps the
    // callback. Tests that hand it to a longer-lived object declare the Reports first.
    BestTimesStore::Report report() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

TEST(BestTimesFile, SavedWholeThenLoadedBack) {
    ScratchDir scratch;
    const std::filesystem::path folder = scratch.path() / "data" / "kelvane"; // made when first needed
    BestTimesFile file(folder);
    Reports reports;
    EXPECT_EQ(file.Load(reports.report()), BestTimes{}) << "no file yet: no times, nothing to say";
    BestTimes times;
    times.Record(kA, "A", 100);
    file.Save(times, reports.report());
    EXPECT_EQ(ReadText(folder / "best-times.txt"), times.Text());
    EXPECT_FALSE(std::filesystem::exists(folder / "best-times.txt.tmp")) << "the temporary file was renamed";
    times.Record(kB, "B", 50);
    file.Save(times, reports.report()); // replacing the file there
    // A second object on the same folder, so the times must come from the disk and not from
    // anything the first one remembers.
    EXPECT_EQ(BestTimesFile(folder).Load(reports.report()), times);
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

// The file is replaced only by a whole new one: a temporary file that cannot be written leaves it
// as it was.
TEST(BestTimesFile, AWriteThatFailsLeavesTheFileAsItWas) {
    ScratchDir scratch;
    BestTimesFile file(scratch.path());
    Reports reports;
    BestTimes times;
    times.Record(kA, "A", 100);
    file.Save(times, reports.report());
    const std::string before = ReadText(file.File());
    std::filesystem::create_directory(scratch.path() / "best-times.txt.tmp"); // it cannot be a file now
    times.Record(kB, "B", 50);
    file.Save(times, reports.report());
    file.Save(times, reports.report());
    EXPECT_EQ(ReadText(file.File()), before);
    ASSERT_EQ(reports.lines.size(), 1u) << "told once";
    // rfind with position 0 looks for a match at the very start only, so a result of 0 means the
    // line begins with this text.
    EXPECT_EQ(reports.lines[0].rfind("the best times cannot be kept (" +
                                         (scratch.path() / "best-times.txt.tmp").string() + ": cannot create file",
                                     0),
              0u)
        << reports.lines[0];
    EXPECT_NE(reports.lines[0].find("): they last until the game ends"), std::string::npos) << reports.lines[0];
}

TEST(BestTimesFile, AFolderThatCannotBeMadeIsToldOnceAndTheGameGoesOn) {
    ScratchDir scratch;
    // A plain file named "data" makes it impossible to create "data/kelvane" beneath it.
    WriteText(scratch.path() / "data", "a file where the folder would go");
    BestTimesFile file(scratch.path() / "data" / "kelvane");
    Reports reports;
    EXPECT_EQ(file.Load(reports.report()), BestTimes{});
    BestTimes times;
    times.Record(kA, "A", 100);
    file.Save(times, reports.report());
    file.Save(times, reports.report());
    // One line in all for a load and two saves; which of the three calls reports it is left open.
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0].rfind("the best times cannot be kept (" +
                                         (scratch.path() / "data" / "kelvane").string() + ": cannot make the folder: ",
                                     0),
              0u)
        << reports.lines[0];
}

// A damaged file: said in one line, kept aside under a name of its own (never overwritten), and a
// new file begun with every time it held that could be read.
TEST(BestTimesFile, ADamagedFileIsSetAsideAndTheGoodTimesKept) {
    ScratchDir scratch;
    BestTimesFile file(scratch.path());
    const std::string damaged = "kelvane best times 1\n00000000000000aa 100 A\n\x01\x02 half a line";
    WriteText(file.File(), damaged);
    Reports reports;
    BestTimes expected;
    expected.Record(kA, "A", 100);
    EXPECT_EQ(file.Load(reports.report()), expected);
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0], "the best times cannot be read (" + file.File().string() +
                                    ": line 3 is not KEY FRAMES NAME (16 hexadecimal digits, a number of frames, a "
                                    "name)): the file is kept as best-times.txt.damaged, and a new one keeps the 1 "
                                    "time read from it");
    EXPECT_EQ(ReadText(scratch.path() / "best-times.txt.damaged"), damaged);
    // The test has not called Save: Load itself has written the new file with the one good entry.
    EXPECT_EQ(ReadText(file.File()), expected.Text());

    // Damaged again: the first copy stays, the second goes beside it.
    WriteText(file.File(), "nonsense");
    reports.lines.clear();
    // The same object reports again: telling a problem once applies to failed saves, not to each
    // damaged file found.
    EXPECT_EQ(file.Load(reports.report()), BestTimes{});
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("kept as best-times.txt.damaged-2, and the times begin anew"), std::string::npos)
        << reports.lines[0];
    EXPECT_EQ(ReadText(scratch.path() / "best-times.txt.damaged"), damaged);
    EXPECT_EQ(ReadText(scratch.path() / "best-times.txt.damaged-2"), "nonsense");

    // One that is no file at all (a folder by its name): set aside the same way.
    std::filesystem::remove(file.File());
    std::filesystem::create_directory(file.File());
    reports.lines.clear();
    EXPECT_EQ(file.Load(reports.report()), BestTimes{});
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("kept as best-times.txt.damaged-3"), std::string::npos) << reports.lines[0];
    // Still a folder under its new name, so it was moved aside as it stood.
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "best-times.txt.damaged-3"));
}

TEST(BestTimesFile, KeptTimesReadTheFileOnlyWhenAskedAndSaveEachNewBest) {
    ScratchDir scratch;
    WriteText(scratch.path() / "best-times.txt", "kelvane best times 1\n00000000000000aa 100 A\n");
    Reports reports;
    KeptBestTimes kept(std::make_unique<BestTimesFile>(scratch.path()), reports.report());
    WriteText(scratch.path() / "best-times.txt", "kelvane best times 1\n00000000000000aa 90 A\n"); // before any use
    // 90 and not 100: the file was rewritten after the constructor ran, so the first read happens
    // here.
    EXPECT_EQ(kept.times().Best(kA), std::optional<std::uint64_t>(90));
    kept.Record(kA, "A", 95); // no better: the file is not written
    WriteText(scratch.path() / "best-times.txt", "kelvane best times 1\n");
    // The disk now holds only the header. Finding kA at 90 there afterwards shows that a save
    // writes all the times in memory, not just the new one, and that the 95 did not replace the
    // 90.
    kept.Record(kB, "B", 30);
    const BestTimes::FromText onDisk = BestTimes::Read(ReadText(scratch.path() / "best-times.txt"));
    EXPECT_EQ(onDisk.times, kept.times()) << "the whole of the times, written";
    EXPECT_EQ(onDisk.times.Best(kA), std::optional<std::uint64_t>(90));
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

TEST(UserDataFolder, XdgDataHomeThenHome) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Copied because setenv may invalidate what getenv returned. The pointers themselves serve
    // later only to tell unset from set.
    const std::string keptXdg = xdg ? xdg : "", keptHome = home ? home : "";
    struct Case {
        const char* xdg; // nullptr: unset
        const char* home;
        std::optional<std::filesystem::path> folder;
    };
    // An absolute XDG_DATA_HOME gets "kelvane" appended; otherwise HOME gets
    // ".local/share/kelvane". An empty variable counts as unset, and with neither usable there is
    // no folder.
    const Case cases[] = {
        {"/x/data", "/home/p", std::filesystem::path("/x/data/kelvane")},
        {"relative/data", "/home/p", std::filesystem::path("/home/p/.local/share/kelvane")}, // not absolute: unused
        {"", "/home/p", std::filesystem::path("/home/p/.local/share/kelvane")},
        {nullptr, "/home/p", std::filesystem::path("/home/p/.local/share/kelvane")},
        {nullptr, "", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
        else unsetenv("XDG_DATA_HOME");
        if (c.home) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        // EXPECT rather than ASSERT, since a failure must not leave the function before the
        // environment is restored.
        EXPECT_EQ(UserDataFolder(), c.folder) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    // The environment belongs to the whole process, so later tests would see the last case's
    // values. A variable that was unset is removed again rather than left empty; HOME needs no
    // such step, as the last case already unsets it.
    setenv("XDG_DATA_HOME", keptXdg.c_str(), 1);
    if (home) setenv("HOME", keptHome.c_str(), 1);
    if (!xdg) unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace kelvane::testing
