// The session and the desktop loop over a fake platform, and the update/render split that lets a frame be stepped
// without painting it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "game_fixture.hpp"
#include "gfx/bmp.hpp"
#include "host/session.hpp"
#include "scratch_dir.hpp"

namespace kelvane::testing {
namespace {

// A platform that records what the loop asks of it. Its counter advances 5 ms per idle call, so
// a frame is due every fourth call; it quits after `framesToRun` frames.
class FakePlatform final : public DesktopPlatform {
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
    void ReportUnplayableStage(const std::string& message) override { calls.push_back("unplayable: " + message); }
    void ReportNotice(const std::string& message) override { calls.push_back("notice: " + message); }
    bool BeginFrames() override {
        calls.push_back("begin");
        return true;
    }
    void EndFrames() override { calls.push_back("end"); }
    // Presses of the pause key: each is taken once, after the picture of its number.
    std::set<std::size_t> pauses;
    bool TakePauseRequest() override { return pauses.erase(presented.size()) != 0; }
    void ShowPaused(bool paused) override { calls.push_back(paused ? "paused" : "resumed"); }
    // The stages told as they start: a player's stage's name, or none for the game's own.
    std::vector<std::optional<std::string>> stages;
    void ShowStage(const std::optional<std::string>& name) override { stages.push_back(name); }
    // Presses of the mute key, as the pause key's.
    std::set<std::size_t> mutes;
    bool TakeMuteRequest() override { return mutes.erase(presented.size()) != 0; }
    // Every frame's sound, in order.
    std::vector<FrameSamples> sounds;
    void QueueSound(std::span<const std::int16_t, kFrameSamples> samples) override {
        sounds.emplace_back();
        std::copy(samples.begin(), samples.end(), sounds.back().begin());
    }
    // Files dropped on the window: each is taken once, after the frame of its number.
    std::map<std::size_t, std::filesystem::path> drops;
    // The menu's commands: each list is taken once, after the picture of its number.
    std::map<std::size_t, std::vector<MenuCommand>> menuCommands;
    std::vector<MenuCommand> TakeMenuCommands() override {
        const auto it = menuCommands.find(presented.size());
        if (it == menuCommands.end()) return {};
        std::vector<MenuCommand> commands = it->second;
        menuCommands.erase(it);
        return commands;
    }
    void ShowMenu(bool open) override { calls.push_back(open ? "menu open" : "menu closed"); }
    std::optional<std::filesystem::path> TakeDroppedFile() override {
        const auto it = drops.find(presented.size());
        if (it == drops.end()) return std::nullopt;
        std::filesystem::path file = it->second;
        drops.erase(it);
        return file;
    }
};

GameData FlatData() { return GameData{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(FlatStage()), {}}; }

// The data files of a game, as a host's reader gives them (each named by its bare name).
DataFileReader FilesOf(const GameData& data) {
    return [data](const std::string& name) -> std::optional<DataFile> {
        const std::string n = name;
        if (n == kHeroSheetFile) return DataFile{n, EncodeBmp(data.heroSheet)};
        if (n == kShotSheetFile) return DataFile{n, EncodeBmp(data.shotSheet)};
        if (n == kTileSheetFile) return DataFile{n, EncodeBmp(data.tileSheet)};
        return DataFile{n, EncodeMap(data.stage.width, data.stage.height, data.stage.map)};
    };
}
DataFileReader FlatFiles() { return FilesOf(FlatData()); }
DataFileReader MissingFile() {
    return
        [](const std::string&) -> std::optional<DataFile> { throw DataFileError("/x/zorvel.bmp", "cannot open file"); };
}

TEST(RunDesktop, RunsStartUpThenPacedFramesThenShutsDown) {
    FakePlatform platform;
    platform.keysToGive = {Keys{}, Keys{.Right = true}, Keys{.Right = true}};
    EXPECT_EQ(RunDesktop(platform, FlatFiles()), 0);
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
        "begin", "pump",   "keys", "present",                                              // frame 1
        "pump",  "sleep1", "pump", "sleep0",  "pump", "sleep0", "pump", "keys", "present", // frame 2
        "pump",  "sleep1", "pump", "sleep0",  "pump", "sleep0", "pump", "keys", "present", // frame 3
        "pump",  "end"};
    EXPECT_EQ(platform.calls, expected);
}

TEST(RunDesktop, AStartUpErrorIsReportedAndNoFrameRuns) {
    FakePlatform platform;
    const int status = RunDesktop(platform, MissingFile());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(platform.calls, std::vector<std::string>{"error: /x/zorvel.bmp: cannot open file"});
}

TEST(RunDesktop, APlatformThatCannotShowFramesEndsTheRun) {
    class NoDisplay final : public DesktopPlatform {
    public:
        std::int64_t QueryFrequency() override { return 1000; }
        std::int64_t QueryCounter() override { return 0; }
        void Sleep(std::uint32_t) override {}
        bool PumpEvents() override { throw std::logic_error("no event loop without a display"); }
        Keys PollKeys() override { return {}; }
        void Present(const Bitmap&) override {}
        void ReportStartupError(const std::string&) override {}
        void ReportUnplayableStage(const std::string&) override {}
        bool BeginFrames() override { return false; }
    } platform;
    EXPECT_EQ(RunDesktop(platform, FlatFiles()), 1);
}

std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) kept.push_back(c);
    return kept;
}

// While paused no frame runs: the keys are not read, nothing is recorded, and the clock's calls
// present the last picture again at the frames' pace. Resumed, the game goes on from where it
// was, and the recording replays to the same pictures.
TEST(RunDesktop, PauseStopsTheFramesAndTheRecordingAndKeepsThePicture) {
    ScratchDir scratch;
    FakePlatform platform;
    platform.framesToRun = 8; // pictures: 2 frames, 3 while paused, 3 frames
    const Keys right{.Right = true}, fire{.X = true};
    // Indexed by the number of pictures shown before: the paused ones never read theirs.
    platform.keysToGive = {right, right, fire, fire, fire, Keys{.Right = true, .Z = true}, right, Keys{}};
    platform.pauses = {2, 5};
    HostOptions options;
    options.record = scratch.path() / "run.movie";
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);
    ASSERT_EQ(platform.presented.size(), 8u);

    const std::vector<Keys> played = {right, right, Keys{.Right = true, .Z = true}, right, Keys{}};
    Game game(FlatData());
    for (std::size_t i = 0, frame = 0; i < 8; ++i) {
        if (i < 2 || i >= 5) game.StepFrame(played[frame++]);
        EXPECT_TRUE(platform.presented[i] == game.BackBuffer()) << "picture " << i + 1;
    }
    EXPECT_FALSE(platform.presented[1] == platform.presented[5]) << "the game did not go on after the pause";

    // Told once each way, with no keys read in between.
    const auto paused = std::find(platform.calls.begin(), platform.calls.end(), "paused");
    const auto resumed = std::find(platform.calls.begin(), platform.calls.end(), "resumed");
    ASSERT_TRUE(paused < resumed && resumed != platform.calls.end());
    EXPECT_EQ(std::count(paused, resumed, "keys"), 0);
    EXPECT_EQ(std::count(paused, resumed, "present"), 3);
    EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "paused"), 1);
    EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "resumed"), 1);

    const Movie recorded = LoadMovie(*options.record);
    std::vector<Keys> frames;
    recorded.ForEachFrame(recorded.frames, [&](const Keys& k) { frames.push_back(k); });
    EXPECT_EQ(frames, played);
}

// Each frame queues its sound: a shot in frame 1 sounds from that frame on, for some frames. With
// --mute nothing sounds; the mute key fades it out over the next frame; a pause queues one frame
// that fades out what sounds, then none until the game goes on, and the shot's sound goes on.
TEST(RunDesktop, EachFrameQueuesItsSoundWhichMuteAndPauseFadeOut) {
    const auto silent = [](const FrameSamples& f) {
        return std::all_of(f.begin(), f.end(), [](auto s) { return s == 0; });
    };
    struct Case {
        const char* what;
        bool mute;
        std::set<std::size_t> mutes, pauses;
        std::size_t queued;         // frames of sound queued over 6 pictures
        std::vector<bool> sounding; // which of the first three queued frames sound
    };
    const Case cases[] = {
        {"as it plays", false, {}, {}, 6, {true, true, true}},
        {"--mute", true, {}, {}, 6, {false, false, false}},
        {"the mute key after frame 1", false, {1}, {}, 6, {true, true, false}},           // the second fades out
        {"a pause after frame 1 to picture 3", false, {}, {1, 3}, 5, {true, true, true}}, // the fade, then again
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.framesToRun = 6;
        platform.keysToGive = {Keys{.X = true}};
        platform.mutes = c.mutes;
        platform.pauses = c.pauses;
        HostOptions options;
        options.mute = c.mute;
        ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0) << c.what;
        ASSERT_EQ(platform.sounds.size(), c.queued) << c.what;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(!silent(platform.sounds[i]), c.sounding[i]) << c.what << " " << i;
        EXPECT_EQ(platform.sounds[0][0], 0) << c.what;
        if (!c.mutes.empty() || !c.pauses.empty()) {
            EXPECT_NE(platform.sounds[1][0], 0) << c.what << ": the fade starts at the sound's level";
            EXPECT_LE(std::abs(platform.sounds[1][kFrameSamples - 1]), 30) << c.what << ": and ends at silence";
        }
    }
}

// A stage dropped on the paused window starts at once: the pause ends with it.
TEST(RunDesktop, AStageDroppedWhilePausedEndsThePause) {
    ScratchDir scratch;
    std::vector<std::string> walled = FlatStage();
    walled[10][12] = '#';
    const MapData walledStage = StageFromText(walled);
    const std::filesystem::path stage = scratch.path() / "walled.dat";
    WriteWholeFile(stage, EncodeMap(walledStage.width, walledStage.height, walledStage.map));
    FakePlatform platform;
    platform.framesToRun = 5;
    platform.keysToGive.assign(5, Keys{.Left = true});
    platform.pauses = {1};
    platform.drops = {{3, stage}};
    ASSERT_EQ(RunDesktop(platform, FlatFiles()), 0);
    EXPECT_EQ(Only(platform.calls, "paused"), std::vector<std::string>{"paused"});
    EXPECT_EQ(Only(platform.calls, "resumed"), std::vector<std::string>{"resumed"});
    Game second(GameData{HeroSheet(), ShotSheet(), TileSheet(), walledStage, StageMarks{}});
    second.StepFrame(Keys{.Left = true});
    second.StepFrame(Keys{.Left = true});
    EXPECT_TRUE(platform.presented[4] == second.BackBuffer()) << "not the new stage's second frame";
}

// A page still fetching its files: a file that has not come yet makes start-up wait, asks for no
// later file and reports nothing; once every file is there the session starts.
TEST(Session, AFileThatHasNotComeYetIsAWaitNotAnError) {
    const DataFileReader all = FlatFiles();
    std::size_t arrived = 0;
    std::vector<std::string> asked;
    const DataFileReader page = [&](const std::string& name) -> std::optional<DataFile> {
        asked.push_back(name);
        const auto at = std::find(kDataFiles.begin(), kDataFiles.end(), name) - kDataFiles.begin();
        if (static_cast<std::size_t>(at) >= arrived) return std::nullopt;
        return all(name);
    };
    FakePlatform platform;
    Session session;
    for (arrived = 0; arrived < kDataFiles.size(); ++arrived) {
        asked.clear();
        EXPECT_EQ(session.Start(platform, page), StartUp::Waiting) << arrived << " files there";
        EXPECT_EQ(asked.size(), arrived + 1) << "asked for a file after one that has not come";
        EXPECT_FALSE(session.Running());
    }
    EXPECT_EQ(session.Start(platform, page), StartUp::Started);
    EXPECT_TRUE(platform.calls.empty());
    session.Frame(platform);
    Game game(FlatData());
    game.StepFrame(Keys{});
    EXPECT_TRUE(platform.presented.back() == game.BackBuffer());
}

// Starting again replaces the game (another stage) only when the new start-up succeeds: a bad
// file is reported and the game that ran goes on where it was.
TEST(Session, StartingAgainReplacesTheGameOnlyWhenItSucceeds) {
    FakePlatform platform;
    platform.keysToGive.assign(40, Keys{.Right = true});
    Session session;
    ASSERT_EQ(session.Start(platform, FlatFiles()), StartUp::Started);
    Game shadow(FlatData());
    for (int i = 0; i < 20; ++i) {
        session.Frame(platform);
        shadow.StepFrame(Keys{.Right = true});
    }
    EXPECT_EQ(session.Start(platform, MissingFile()), StartUp::Failed);
    EXPECT_EQ(Only(platform.calls, "unplayable: "),
              std::vector<std::string>{"unplayable: /x/zorvel.bmp: cannot open file"});
    EXPECT_EQ(Only(platform.calls, "error: "), std::vector<std::string>{}) << "not a start-up: a game runs";
    session.Frame(platform);
    shadow.StepFrame(Keys{.Right = true});
    EXPECT_TRUE(platform.presented.back() == shadow.BackBuffer()) << "the running game did not go on";
    EXPECT_EQ(session.game().Player().PX, shadow.Player().PX);

    std::vector<std::string> walled = FlatStage();
    walled[11][10] = '#';
    const GameData other{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(walled), {}};
    ASSERT_EQ(session.Start(platform, FilesOf(other)), StartUp::Started);
    session.Frame(platform);
    Game fresh(GameData{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(walled), {}});
    fresh.StepFrame(Keys{.Right = true});
    EXPECT_TRUE(platform.presented.back() == fresh.BackBuffer()) << "not a new game on the other stage";
    EXPECT_EQ(session.game().Map(), fresh.Map());
}

// With a movie to play and a recording to make: the movie's keys drive the first frames and the
// keyboard is not read for them; when the movie ends the platform says so once and the keyboard
// takes over; the recording holds every frame's keys, the movie's and the keyboard's.
TEST(RunDesktop, PlaysAMovieThenHandsOverToTheKeyboardRecordingEveryFrame) {
    ScratchDir scratch;
    const std::filesystem::path movie = scratch.path() / "in.movie";
    const std::filesystem::path recording = scratch.path() / "out.movie";
    std::ofstream(movie) << "# a walk, then a jump\nR*3\nRZ\n";
    FakePlatform platform;
    platform.framesToRun = 7;
    const Keys left{.Left = true};
    platform.keysToGive = {Keys{}, Keys{}, Keys{}, Keys{}, left, left, Keys{.X = true}};
    HostOptions options;
    options.play = movie;
    options.record = recording;
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);

    const std::vector<Keys> seen = {
        Keys{.Right = true}, Keys{.Right = true}, Keys{.Right = true}, Keys{.Right = true, .Z = true}, left, left,
        Keys{.X = true}};
    ASSERT_EQ(platform.presented.size(), seen.size());
    Game game(FlatData());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        game.StepFrame(seen[i]);
        EXPECT_TRUE(platform.presented[i] == game.BackBuffer()) << "frame " << i + 1;
    }
    const std::vector<std::string> told = Only(platform.calls, "notice: ");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              "notice: the movie " + DisplayName(movie) + " has ended after 4 frames: the keyboard has control now");
    // The keyboard is first read for frame 5, just after the notice.
    const auto notice = std::find(platform.calls.begin(), platform.calls.end(), told[0]);
    EXPECT_EQ(std::count(platform.calls.begin(), notice, "keys"), 0);
    EXPECT_EQ(std::next(notice) != platform.calls.end() ? *std::next(notice) : "", "keys");
    EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "keys"), 3);

    const Movie recorded = LoadMovie(recording);
    std::vector<Keys> frames;
    recorded.ForEachFrame(recorded.frames, [&](const Keys& k) { frames.push_back(k); });
    EXPECT_EQ(frames, seen);
}

// A player's stage from a Tiled map: 16 x 14 tiles, a floor, the start in the air at x 40 and a
// goal just under the hero's frame there (a start touching it is refused): every run is his first
// four frames of falling, the fourth touching the goal.
std::filesystem::path WriteGoalStage(const std::filesystem::path& file) {
    const std::string gids = FloorGidsCsv();
    std::ofstream(file) << R"({"type": "map", "orientation": "orthogonal", "width": 16, "height": 14,
 "tilewidth": 16, "tileheight": 16,
 "tilesets": [{"firstgid": 1, "tilewidth": 16, "tileheight": 16, "tilecount": 32}],
 "layers": [{"type": "tilelayer", "name": "stage", "width": 16, "height": 14, "data": [)"
                        << gids << R"(]},
  {"type": "objectgroup", "objects": [{"name": "start", "point": true, "x": 40, "y": 100},
                                      {"name": "goal", "x": 30, "y": 100, "width": 20, "height": 20}]}]})";
    return file;
}

TEST(RunDesktop, APlayersStageTellsEveryRunFinishedAtTheGoal) {
    ScratchDir scratch;
    FakePlatform platform;
    platform.framesToRun = 8;
    HostOptions options;
    options.stage = WriteGoalStage(scratch.path() / "goal.tmj");
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);
    const std::string run = "notice: goal in 4 frames (0.07 s), best 4 frames (0.07 s)";
    EXPECT_EQ(Only(platform.calls, "notice: "), (std::vector<std::string>{run, run}));
    // Told between the frame's update and its picture.
    EXPECT_EQ(*std::next(std::find(platform.calls.begin(), platform.calls.end(), run)), "present");

    options.stage = scratch.path() / "none.tmj";
    FakePlatform failing;
    EXPECT_EQ(RunDesktop(failing, FlatFiles(), options), 1);
    EXPECT_EQ(Only(failing.calls, "error: "),
              std::vector<std::string>{"error: cannot play the stage " + DisplayName(*options.stage) +
                                       ": cannot open file (No such file or directory)"});
}

// The menu, opened and closed, runs no frame and records nothing; a stage chosen in it starts from
// its start, its runs' best times kept, and ends the recording, which holds the first game's frames.
TEST(RunDesktop, TheMenuStopsTheFramesAndTheRecordingAndPlaysTheStageChosen) {
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.path() / "stages");
    WriteGoalStage(scratch.path() / "stages" / "goal.tmj");
    FakePlatform platform;
    platform.framesToRun = 15;
    const Keys right{.Right = true};
    platform.keysToGive.assign(15, right);
    using C = MenuCommand;
    // Pictures: 2 frames; the menu opened (3), shown (4), moved (5), shown (6); closed: the game's
    // picture again (7); a frame (8); the menu opened (9), moved to the stage (10) and chosen; its
    // frames (11 to 15, the fourth of them at the goal).
    platform.menuCommands = {{2, {C::Toggle}}, {4, {C::Down}}, {6, {C::Close}}, {8, {C::Toggle, C::Down, C::Choose}}};
    HostOptions options;
    options.record = scratch.path() / "run.movie";
    options.stagesFolder = scratch.path() / "stages";
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);
    ASSERT_EQ(platform.presented.size(), 15u);

    EXPECT_EQ(Only(platform.calls, "menu "),
              (std::vector<std::string>{"menu open", "menu closed", "menu open", "menu closed"}));
    for (auto open = platform.calls.begin();
         (open = std::find(open, platform.calls.end(), "menu open")) != platform.calls.end();) {
        const auto closed = std::find(open, platform.calls.end(), "menu closed");
        EXPECT_EQ(std::count(open, closed, "keys"), 0) << "a frame ran while the menu was open";
        open = closed;
    }
    Game first(FlatData());
    first.StepFrame(right);
    first.StepFrame(right);
    for (std::size_t i : {2u, 3u, 4u, 5u, 8u, 9u}) EXPECT_FALSE(platform.presented[i] == first.BackBuffer()) << i + 1;
    EXPECT_FALSE(platform.presented[3] == platform.presented[4]) << "Down did not move the choice";
    EXPECT_TRUE(platform.presented[6] == first.BackBuffer()) << "closed, the menu gives back the game's picture";
    first.StepFrame(right);
    EXPECT_TRUE(platform.presented[7] == first.BackBuffer()) << "the game did not go on where it was";
    Game chosen(LoadGameData(FlatFiles(), LoadPlayerStage(scratch.path() / "stages" / "goal.tmj")).value());
    chosen.StepFrame(right);
    EXPECT_TRUE(platform.presented[10] == chosen.BackBuffer()) << "not the stage chosen, from its start";
    EXPECT_EQ(platform.stages, (std::vector<std::optional<std::string>>{std::nullopt, "goal"}));

    // The recording: the first game's three frames, whole; then the notice.
    const Movie recorded = LoadMovie(*options.record);
    EXPECT_EQ(recorded.frames, 3u);
    const std::vector<std::string> notices = Only(platform.calls, "notice: ");
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0],
              "notice: the recording " + DisplayName(*options.record) + " ends here: another stage is played");
    // Its runs' best, kept in the user's data folder (the tests' own).
    const std::string text = [&] {
        std::ifstream in(*UserDataFolder() / "best-times.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(text.find(" 4 goal\n"), std::string::npos) << text;
}

// A stage of the menu that cannot be played is named, and the game that ran goes on.
TEST(RunDesktop, AStageOfTheMenuThatCannotBePlayedIsNamedAndTheGameGoesOn) {
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.path() / "stages");
    const std::filesystem::path bad = scratch.path() / "stages" / "bad.tmj";
    std::ofstream(bad) << "{\"type\": \"map\",";
    FakePlatform platform;
    platform.framesToRun = 5; // a frame; the menu opened, moved, closed on the game's picture; a frame
    using C = MenuCommand;
    platform.menuCommands = {{1, {C::Toggle, C::Down, C::Choose}}};
    HostOptions options;
    options.stagesFolder = scratch.path() / "stages";
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);
    const std::vector<std::string> errors = Only(platform.calls, "unplayable: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("unplayable: cannot play the stage " + DisplayName(bad) + ": not a JSON file", 0), 0u)
        << errors[0];
    EXPECT_EQ(Only(platform.calls, "menu "), (std::vector<std::string>{"menu open", "menu closed"}));
    Game game(FlatData());
    game.StepFrame(Keys{});
    game.StepFrame(Keys{});
    EXPECT_TRUE(platform.presented.back() == game.BackBuffer()) << "the game did not go on where it was";
    EXPECT_EQ(platform.stages, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST(RunDesktop, AStageDroppedOnTheWindowIsPlayedAndABadOneKeepsTheGame) {
    ScratchDir scratch;
    std::vector<std::string> walled = FlatStage();
    walled[10][12] = '#';
    const MapData walledStage = StageFromText(walled);
    const std::filesystem::path good = scratch.path() / "walled.dat", bad = scratch.path() / "bad.tmj";
    WriteWholeFile(good, EncodeMap(walledStage.width, walledStage.height, walledStage.map));
    std::ofstream(bad) << "{\"type\": \"map\",";
    FakePlatform platform;
    platform.framesToRun = 5;
    const Keys right{.Right = true};
    platform.keysToGive = {right, right, right, right, right};
    const std::filesystem::path missing = scratch.path() / "gone.tmj";
    platform.drops = {{1, missing}, {2, bad}, {3, good}};
    HostOptions options;
    options.record = scratch.path() / "run.movie";
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);
    ASSERT_EQ(platform.presented.size(), 5u);

    // Frames 1 to 3 are the first game's (the bad stage changed nothing), 4 and 5 the new one's
    // from its start.
    Game first(FlatData());
    for (std::size_t i = 0; i < 3; ++i) {
        first.StepFrame(right);
        EXPECT_TRUE(platform.presented[i] == first.BackBuffer()) << "frame " << i + 1;
    }
    Game second(GameData{HeroSheet(), ShotSheet(), TileSheet(), walledStage, StageMarks{}});
    for (std::size_t i = 3; i < 5; ++i) {
        second.StepFrame(right);
        EXPECT_TRUE(platform.presented[i] == second.BackBuffer()) << "frame " << i + 1;
    }
    // Reported as stages that cannot be played, not as start-up errors: the game ran on.
    EXPECT_EQ(Only(platform.calls, "error: "), std::vector<std::string>{});
    const std::vector<std::string> errors = Only(platform.calls, "unplayable: ");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("unplayable: cannot play the stage " + DisplayName(missing) + ": ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("unplayable: cannot play the stage " + DisplayName(bad) +
                                  ": not a JSON file: parse error at line 1",
                              0),
              0u)
        << errors[1];
    EXPECT_EQ(Only(platform.calls, "notice: "),
              std::vector<std::string>{"notice: the recording " + DisplayName(*options.record) +
                                       " ends here: another stage is played"});
    // The recording holds the first game's three frames, whole.
    EXPECT_EQ(LoadMovie(*options.record).frames, 3u);
    // The window's title names the stage dropped, once it plays; the ones that failed change nothing.
    EXPECT_EQ(platform.stages, (std::vector<std::optional<std::string>>{std::nullopt, "walled"}));
}

// A stage file a page has read itself: a new game on it from its start, its keys the keyboard's
// (the movie that played is dropped); one that cannot be played is reported naming the file, as
// given, and the game that ran goes on.
TEST(Session, AStageHandedOverAsBytesStartsANewGameOrKeepsTheOldOne) {
    std::vector<std::string> walled = FlatStage();
    walled[10][12] = '#';
    const MapData walledStage = StageFromText(walled);
    FakePlatform platform;
    platform.keysToGive.assign(10, Keys{.Left = true});
    Session session;
    ASSERT_EQ(session.Start(platform, FlatFiles()), StartUp::Started);
    session.Play(ParseMovieText("R*50\n"), "of the test");
    Game first(FlatData());
    for (int i = 0; i < 3; ++i) {
        session.Frame(platform);
        first.StepFrame(Keys{.Right = true});
    }

    const std::string broken = "{\"type\": \"map\",\n";
    EXPECT_EQ(session.Start(platform, FlatFiles(),
                            StageBytes{"level.tmx", {broken.begin(), broken.end()}, StageFormat::TiledJson}),
              StartUp::Failed);
    EXPECT_EQ(platform.stages, std::vector<std::optional<std::string>>{std::nullopt}) << "a failed start named a stage";
    EXPECT_EQ(Only(platform.calls, "error: "), std::vector<std::string>{});
    const std::vector<std::string> errors = Only(platform.calls, "unplayable: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("unplayable: cannot play the stage level.tmx: not a JSON file: parse error at line 2", 0),
              0u)
        << errors[0];
    session.Frame(platform);
    first.StepFrame(Keys{.Right = true});
    EXPECT_TRUE(platform.presented.back() == first.BackBuffer()) << "the running game did not go on";

    ASSERT_EQ(
        session.Start(platform, FlatFiles(),
                      StageBytes{"walled.dat", EncodeMap(walledStage.width, walledStage.height, walledStage.map), {}}),
        StartUp::Started);
    EXPECT_EQ(platform.stages, (std::vector<std::optional<std::string>>{std::nullopt, "walled"}));
    Game second(GameData{HeroSheet(), ShotSheet(), TileSheet(), walledStage, StageMarks{}});
    for (int i = 0; i < 2; ++i) {
        session.Frame(platform);
        second.StepFrame(Keys{.Left = true});
        EXPECT_TRUE(platform.presented.back() == second.BackBuffer()) << "frame " << i + 1 << " on the new stage";
    }
}

TEST(Session, AStageAlreadyReadStartsANewGameOrKeepsTheOldOne) {
    FakePlatform platform;
    Session session;
    ASSERT_EQ(session.Start(platform, FlatFiles()), StartUp::Started);
    session.Frame(platform);
    const Bitmap before = platform.presented.back();

    std::vector<std::string> walled = FlatStage();
    walled[10][12] = '#';
    const StageMarks marks{StagePoint{200, 192}, Rect{400, 160, 16, 32}};
    EXPECT_EQ(session.Start(platform, FlatFiles(),
                            PlayerStageData{StageFromText(walled), StageMarks{StagePoint{600, 0}, {}}, "mine"}),
              StartUp::Failed);
    EXPECT_EQ(Only(platform.calls, "error: "), std::vector<std::string>{});
    const std::vector<std::string> errors = Only(platform.calls, "unplayable: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("unplayable: mine: the start (600, 0) lies outside the stage", 0), 0u) << errors[0];
    session.Frame(platform);
    EXPECT_TRUE(platform.presented.back() == before) << "the running game did not go on";

    ASSERT_EQ(session.Start(platform, FlatFiles(), PlayerStageData{StageFromText(walled), marks, "mine"}),
              StartUp::Started);
    Game game(GameData{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(walled), marks});
    for (int i = 0; i < 3; ++i) {
        session.Frame(platform);
        game.StepFrame(Keys{});
        EXPECT_TRUE(platform.presented.back() == game.BackBuffer()) << "frame " << i + 1 << " on the new stage";
    }
    EXPECT_EQ(session.game().Player().X, 200 - 16);
    // A stage read without a name (the stage maker's) goes by its label; one with a name by it.
    ASSERT_EQ(session.Start(platform, FlatFiles(), PlayerStageData{StageFromText(walled), marks, "mine", "Walled In"}),
              StartUp::Started);
    EXPECT_EQ(platform.stages, (std::vector<std::optional<std::string>>{std::nullopt, "mine", "Walled In"}));
}

// The same file for both: the movie is read whole before the recording replaces it, so a run can
// be played and carried on.
TEST(RunDesktop, PlayingAndRecordingOneFileCarriesTheRunOn) {
    ScratchDir scratch;
    const std::filesystem::path run = scratch.path() / "run.movie";
    std::ofstream(run) << "R*2\n";
    FakePlatform platform;
    platform.framesToRun = 3;
    platform.keysToGive = {Keys{}, Keys{}, Keys{.X = true}};
    HostOptions options;
    options.play = run;
    options.record = run;
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);
    const Movie carried = LoadMovie(run);
    ASSERT_EQ(carried.runs.size(), 2u);
    EXPECT_EQ(carried.runs[0].keys, Keys{.Right = true});
    EXPECT_EQ(carried.runs[0].count, 2u);
    EXPECT_EQ(carried.runs[1].keys, Keys{.X = true});
}

TEST(RunDesktop, AnEmptyMovieHandsOverAtOnce) {
    ScratchDir scratch;
    std::ofstream(scratch.path() / "empty.movie") << "# nothing to play\n";
    FakePlatform platform;
    platform.framesToRun = 2;
    HostOptions options;
    options.play = scratch.path() / "empty.movie";
    ASSERT_EQ(RunDesktop(platform, FlatFiles(), options), 0);
    EXPECT_EQ(Only(platform.calls, "notice: ").size(), 1u);
    EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "keys"), 2);
}

// A recording that can no longer be written (a full disk) is reported once and stops; the game
// goes on with its keys.
TEST(RunDesktop, ARecordingThatFailsStopsAndTheGameGoesOn) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    FakePlatform platform;
    platform.keysToGive = {Keys{.Right = true}, Keys{.Z = true}, Keys{}};
    FrameKeys keys;
    keys.Record(std::make_unique<MovieRecorder>("/dev/full", "")); // takes an empty header, then nothing
    for (std::size_t frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(keys.Next(platform), platform.keysToGive[frame]);
        platform.presented.emplace_back(); // the fake's frame counter
    }
    const std::vector<std::string> told = Only(platform.calls, "notice: ");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("notice: /dev/full: cannot write file", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("the recording stops here, after 0 frames"), std::string::npos) << told[0];
}

// A movie that cannot be played or a recording that cannot be made stops the start-up like a
// missing data file: the message names the file and says why, no frame runs, status 1.
TEST(RunDesktop, MovieAndRecordingErrorsAreStartUpErrorsNamingTheFile) {
    ScratchDir scratch;
    const std::filesystem::path dir = scratch.path();
    std::ofstream(dir / "bad.movie") << "R\nQ\n";
    std::ofstream(dir / "good.movie") << "R\n";
    struct Case {
        std::filesystem::path play, record;
        std::string message;
    };
    const Case cases[] = {
        {dir / "missing.movie",
         {},
         "cannot play the movie " + DisplayName(dir / "missing.movie") +
             ": cannot open file (No such file or directory)"},
        {dir / "bad.movie",
         {},
         "cannot play the movie " + DisplayName(dir / "bad.movie") + ": line 2: unexpected \"Q\""},
        {{},
         dir / "no" / "out.movie",
         "cannot record to " + DisplayName(dir / "no" / "out.movie") +
             ": cannot create file (No such file or directory)"},
        {dir / "good.movie", dir, "cannot record to " + DisplayName(dir) + ": cannot create file (it is a directory)"},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        HostOptions options;
        if (!c.play.empty()) options.play = c.play;
        if (!c.record.empty()) options.record = c.record;
        EXPECT_EQ(RunDesktop(platform, FlatFiles(), options), 1) << c.message;
        ASSERT_EQ(platform.calls.size(), 1u) << c.message;
        EXPECT_EQ(platform.calls[0].rfind("error: " + c.message, 0), 0u) << platform.calls[0];
    }

    // Nothing is recorded when the data files cannot be loaded.
    FakePlatform platform;
    HostOptions options;
    options.record = dir / "never.movie";
    EXPECT_EQ(RunDesktop(platform, MissingFile(), options), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "never.movie"));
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

// While the camera stands still, Render copies back from the stage only the blocks that the last
// picture's sprites covered. Every picture must still be the whole view of the stage with the
// shots and the hero drawn on it: on the real stage, on a stage smaller than the view, whose
// picture is partly black, and on a player's stage that scrolls both ways; with frames now and then updated and not
// rendered, so that the sprites have moved since the last picture.
TEST(UpdateRender, EveryPictureIsTheWholeViewWithTheSpritesOnIt) {
    struct World {
        const char* name;
        std::function<std::unique_ptr<Game>()> make;
        bool cameraMoves; // the small stage's camera is pinned
        int frames;
    };
    const World worlds[] = {
        {"the real stage", [] { return std::make_unique<Game>(LoadGameData(std::filesystem::path(KELVANE_DATA_DIR))); },
         true, 20000},
        {"a stage smaller than the view",
         [] {
             std::vector<std::string> rows(9, std::string(12, '.'));
             rows[7] = rows[8] = std::string(12, '#');
             rows[5][8] = '#';
             return MakeGame(rows);
         },
         false, 20000},
        {"a player's stage larger than the view both ways, with pits",
         [] {
             std::vector<std::string> rows(26, std::string(48, '.'));
             rows[24] = rows[25] = std::string(20, '#') + std::string(6, '.') + std::string(22, '#');
             rows[16] = std::string(10, '.') + std::string(12, '#') + std::string(26, '.');
             rows[8] = std::string(30, '.') + std::string(8, '#') + std::string(10, '.');
             return MakeGame(rows, StageMarks{StagePoint{300, 120}, std::nullopt});
         },
         true, 8000},
    };
    for (const World& world : worlds) {
        const std::unique_ptr<Game> game = world.make();
        Bitmap stageImage(game->StageImageWidth(), game->StageImageHeight());
        RenderStage(stageImage, game->Map(), game->TileSheet());
        std::mt19937 rng(4242);
        std::uniform_int_distribution<int> hold(1, 40), bits(0, 31), percent(0, 99);
        Keys keys;
        int left = 0, stillPictures = 0, movedPictures = 0, skipped = 0;
        std::optional<Camera> lastPicture;
        for (int frame = 1; frame <= world.frames; ++frame) {
            if (--left <= 0) {
                const int b = bits(rng);
                keys = Keys{(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0};
                left = hold(rng);
            }
            game->Update(keys);
            if (percent(rng) < 10) {
                ++skipped;
                continue;
            }
            game->Render();
            const Camera cam = game->LastCamera();
            (lastPicture == cam ? stillPictures : movedPictures) += 1;
            lastPicture = cam;
            Bitmap expected(kViewWidth, kViewHeight);
            DrawBackground(expected, stageImage, cam);
            for (const auto& shot : game->Shots()) shot->Draw(expected, cam.CamX, cam.CamY);
            game->Player().Draw(expected, cam.CamX, cam.CamY);
            if (game->PlayerStage()) { // its clock on top (this stage has no goal and no things)
                Background unused;
                HudState hud;
                hud.runFrames = game->RunFrames();
                DrawHud(expected, hud, unused);
            }
            ASSERT_TRUE(expected == game->BackBuffer()) << world.name << ", frame " << frame;
        }
        // Both kinds of picture, and frames left unrendered, really occurred.
        EXPECT_GT(stillPictures, world.frames / 10) << world.name;
        EXPECT_GT(skipped, world.frames / 20) << world.name;
        if (world.cameraMoves) {
            EXPECT_GT(movedPictures, world.frames / 20) << world.name;
        }
    }
}

} // namespace
} // namespace kelvane::testing
