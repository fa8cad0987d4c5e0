// kelvane-replay's command line: movies, the trace, snapshots, and its errors and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "scratch_dir.hpp"
#include "game/data_files.hpp"
#include "gfx/bmp.hpp"
#include "host/file_io.hpp"
#include "game_fixture.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

// A scratch directory holding a small world's four data files.
class ReplayTool : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so a test may damage or replace these four
    // files without another test seeing it. The sheets and the map are the same ones
    // MakeGame(FlatStage()) is compared with below.
    void SetUp() override {
        fs::create_directories(dir_ / "data");
        SaveBmp(HeroSheet(), dir_ / "data" / "vantor.bmp");
        SaveBmp(ShotSheet(), dir_ / "data" / "buster.bmp");
        SaveBmp(TileSheet(), dir_ / "data" / "zorvel.bmp");
        const MapData stage = StageFromText(FlatStage());
        WriteWholeFile(dir_ / "data" / "zorvel002.dat", EncodeMap(stage.width, stage.height, stage.map));
    }
    // The unnamed stream is flushed and closed at the end of its statement, so the file is
    // complete before the tool is started. An existing file is replaced. A name may contain a
    // folder, as in "data/...", but the folder must already exist.
    fs::path Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    // A file that is not there reads as an empty string, so a test that needs content has to check
    // for it.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the tool with the arguments (already quoted where needed); returns its exit status.
    int Run(const std::string& args, const std::string& stdinText = "") {
        // Standard input comes from a file even when the text is empty, so the tool meets the end
        // of input at once instead of waiting on a terminal.
        const fs::path in = Write("stdin.txt", stdinText);
        // The arguments go into the shell line as they are, which is why paths pass through Quote
        // first. KELVANE_BIN_DIR is joined directly to the program's name and so must end in a
        // slash.
        const std::string cmd = std::string("'") + KELVANE_BIN_DIR + "kelvane-replay' " + args + " <'" + in.string() +
                                "' >'" + (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        // system() waits for the command to end, so both output files are complete when they are
        // read below. Each run replaces out and err: check them before calling Run again.
        const int status = std::system(cmd.c_str());
        out = Read(dir_ / "out.txt");
        err = Read(dir_ / "err.txt");
        // A tool ended by a signal gives -1, which no exit status can equal, so a crash is not
        // mistaken for an expected status 1 or 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Data() const { return "--assets " + Quote(dir_ / "data"); }
    std::string Path(const std::string& name) const { return Quote(dir_ / name); }
    // Single quotes keep spaces and other special characters from the shell. The path itself must
    // not contain a single quote.
    static std::string Quote(const fs::path& p) {
        std::string q = "'";
        q += p.string();
        q += '\'';
        return q;
    }

    ScratchDir scratch_;
    // Initialised from scratch_, so it has to stay declared after it: members are initialised in
    // the order of their declaration.
    fs::path dir_ = scratch_.path();
    std::string out, err;
};

// Counted from 0, state is column 7 and shot_count column 17, the indices the audio test uses; px
// and py are 3 and 4. The last column, shots, is empty when no shot is live, so such a row ends in
// a comma.
constexpr const char* kHeader =
    "frame,cam_x,cam_y,px,py,x,y,state,direction,vspeed,jump_cut,jump_latch,slide_latch,slide_timer,"
    "slide_direction,shoot_timer,fire_latch,shot_count,anim_index,anim_counter,shots";

// A newline at the end of the text adds no empty line, so a trace of n frames gives n + 1 lines:
// the header and n rows.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST_F(ReplayTool, TraceHasTheHeaderAndOneRowAfterEachFrame) {
    // The comment and the blank line add no frames, and spaces around a line are ignored: 2 + 3 =
    // 5 frames, hence six lines with the header.
    Write("m.txt", "# walk, then stand\n\n  .*2  \nR*3\n");
    ASSERT_EQ(Run(Data() + " --trace - " + Path("m.txt")), 0) << err;
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[1], "1,0,0,112,50,112,50,1,0,1,0,0,0,0,0,0,0,0,0,0,");
    // py keeps its fraction, 50.2, while y is still the whole pixel 50.
    EXPECT_EQ(lines[2], "2,0,0,112,50.2,112,50,1,0,2,0,0,0,0,0,0,0,0,0,0,");
    // Every row matches the same game run in this process.
    auto game = MakeGame(FlatStage());
    RunMovie(*game, ParseMovieText(".*2\nR*3\n"), 5, [&](std::uint64_t f, const Game& g) {
        EXPECT_EQ(lines[static_cast<std::size_t>(f)], TraceRow(static_cast<std::uint64_t>(f), g));
    });
}

// --audio: the movie's sound as a WAV file. The events' frames come from the trace (the hero's
// state and the shot count, column by column), the levels from the limits: silence where nothing
// happened lately, each effect's first sound in its event's frame after a silent one, a different
// effect for each kind of event, nothing beyond -3 dBFS (23197).
TEST_F(ReplayTool, AudioIsTheMoviesSoundWithEachEffectInItsEventsFrame) {
    // 60 + 1 + 60 + 1 + 60 + 1 + 60 = 243 frames, with the keys in frames 61, 122 and 183. The
    // idle stretches let one effect end before the next key.
    const std::string movie = ".*60\nZ\n.*60\nX\n.*60\nDZ\n.*60\n";
    ASSERT_EQ(Run(Data() + " --trace " + Path("t.csv") + " --audio " + Path("m.wav") + " -", movie), 0) << err;
    const std::string wav = Read(dir_ / "m.wav");
    const std::size_t frames = Lines(Read(dir_ / "t.csv")).size() - 1;
    ASSERT_EQ(frames, 243u);
    // 48000 samples a second at 60 frames a second are 800 a frame, or 1600 bytes at 16 bits,
    // after a header of 44 bytes.
    ASSERT_EQ(wav.size(), 44 + frames * 1600);
    // Little-endian. The casts to unsigned char matter: where char is signed, a byte of 0x80 or
    // more would otherwise fill the higher bits with ones.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(wav[at]) | static_cast<unsigned char>(wav[at + 1]) << 8 |
            static_cast<unsigned char>(wav[at + 2]) << 16 | static_cast<unsigned char>(wav[at + 3]) << 24);
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // A RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
    EXPECT_EQ(u32(4), 36 + frames * 1600);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    // Two 16-bit fields read as one number: the format in the low half, the channel count in the
    // high half.
    EXPECT_EQ(u32(20), 1u | 1u << 16); // PCM, one channel
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 96000u);
    EXPECT_EQ(u32(32), 2u | 16u << 16); // two bytes a sample, 16 bits
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32(40), frames * 1600);
    // The index counts samples from the start of the sound, not bytes. The cast brings the sign
    // back: the bytes FF FF make 65535, which becomes -1.
    const auto sample = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                         static_cast<unsigned char>(wav[45 + 2 * i]) << 8);
    };
    // Frame f owns the samples (f - 1) * 800 to f * 800 - 1, so frame 1 is 0 to 799.
    const auto silent = [&](std::size_t frame) { // frames from 1
        for (std::size_t i = (frame - 1) * 800; i < frame * 800; ++i)
            if (sample(i) != 0) return false;
        return true;
    };

    // The events, from the trace: a change of state (7th column: 0 standing, 1 in the air, 3
    // sliding) or of the shot count (17th).
    std::map<std::size_t, std::string> events;
    const auto rows = Lines(Read(dir_ / "t.csv"));
    // He starts in the air, as the first trace row shows, so beginning with state 1 keeps frame 1
    // from counting as a jump.
    std::string state = "1", shots = "0";
    for (std::size_t f = 1; f <= frames; ++f) {
        std::vector<std::string> cells;
        std::istringstream row(rows[f]);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        if (state == "1" && cells[7] == "0") events[f] = "landing";
        if (state != "1" && cells[7] == "1") events[f] = "jump";
        if (state != "3" && cells[7] == "3") events[f] = "slide";
        // Only a rise counts: a shot that leaves lowers the number and makes no event. The map
        // holds one event a frame, so a shot would replace a change of state in the same frame.
        if (std::stoi(cells[17]) > std::stoi(shots)) events[f] = "shot";
        state = cells[7];
        shots = cells[17];
    }
    // This has to come before the lookups below, because events[61] would itself add an empty
    // entry if the frame had none.
    ASSERT_EQ(events.size(), 5u); // the first landing, a jump and its landing, a shot, a slide
    EXPECT_EQ(events[61], "jump");
    EXPECT_EQ(events[122], "shot");
    EXPECT_EQ(events[183], "slide");

    std::map<std::string, std::vector<std::int16_t>> onsets;
    for (std::size_t f = 1; f <= frames; ++f) {
        // upper_bound finds the first event after f, so the one before it is the latest at or
        // before f. The jump in frame 61 excuses frames 61 to 75; from 76 on there must be silence
        // unless another event has followed.
        const auto last = events.upper_bound(f);
        const bool recent = last != events.begin() && f - std::prev(last)->first < 15;
        if (events.count(f) != 0) {
            EXPECT_TRUE(silent(f - 1)) << "before frame " << f;
            EXPECT_FALSE(silent(f)) << events[f] << " in frame " << f;
            EXPECT_EQ(sample((f - 1) * 800), 0) << "an effect starts at zero";
            std::vector<std::int16_t> first;
            for (std::size_t i = (f - 1) * 800; i < f * 800; ++i) first.push_back(sample(i));
            // Keyed by the effect, so the second landing replaces the first and five events leave
            // four entries.
            onsets[events[f]] = first;
        } else if (!recent) {
            EXPECT_TRUE(silent(f)) << "frame " << f << ", nothing lately";
        }
    }
    ASSERT_EQ(onsets.size(), 4u);
    // Starting the inner loop after a compares each pair once and no effect with itself.
    for (auto a = onsets.begin(); a != onsets.end(); ++a)
        for (auto b = std::next(a); b != onsets.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " " << b->first;
    // The limit is 32767 x 10^(-3/20) = 23197.4, cut to a whole number. The sample is widened to
    // int before abs, so -32768 would not overflow.
    for (std::size_t i = 0; i < frames * 800; ++i) ASSERT_LE(std::abs(sample(i)), 23197) << i;

    // A WAV file that cannot be written is an error naming it, status 1.
    EXPECT_EQ(Run(Data() + " --audio " + Path("no/such/dir/m.wav") + " -", ".\n"), 1);
    EXPECT_NE(err.find("m.wav: cannot create the file"), std::string::npos) << err;
}

TEST_F(ReplayTool, FramesPastTheMovieHoldNoKeyAndStdinIsAMovie) {
    ASSERT_EQ(Run(Data() + " --frames 300 --trace " + Path("t.csv") + " -", "X\n"), 0) << err;
    const auto lines = Lines(Read(dir_ / "t.csv"));
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_TRUE(lines[300].starts_with("300,"));
    // One shot was fired in frame 1 and has long left; nothing else was pressed.
    auto game = MakeGame(FlatStage());
    RunMovie(*game, ParseMovieText("X\n"), 300, nullptr);
    EXPECT_EQ(lines[300], TraceRow(300, *game));
    // With no frame run there is no row either: the state before frame 1 is not traced.
    ASSERT_EQ(Run(Data() + " --frames 0 --trace - -", ""), 0) << err;
    EXPECT_EQ(out, std::string(kHeader) + "\n");
}

TEST_F(ReplayTool, ShotsColumnListsLiveShotsOldestFirst) {
    // The shots are fired in frames 61 and 63, with X released between them. In the last row the
    // first one is two frames older and 8 pixels further on, and it is listed first.
    ASSERT_EQ(Run(Data() + " --trace - -", ".*60\nX\n.\nX\n"), 0) << err;
    const auto lines = Lines(out);
    EXPECT_TRUE(lines.back().ends_with(",144:160 136:160")) << lines.back();
}

TEST_F(ReplayTool, FloatsReadBackExactly) {
    ASSERT_EQ(Run(Data() + " --trace - -", "Z*10\nRZ*7\n"), 0) << err;
    auto game = MakeGame(FlatStage());
    const auto lines = Lines(out);
    RunMovie(*game, ParseMovieText("Z*10\nRZ*7\n"), 17, [&](std::uint64_t f, const Game& g) {
        std::istringstream row(lines[static_cast<std::size_t>(f)]);
        // The first five cells are frame, cam_x, cam_y, px and py, so the two floats are at 3 and
        // 4. They must read back as the identical value, not merely a near one.
        std::string field[5];
        for (auto& s : field) std::getline(row, s, ',');
        EXPECT_EQ(std::strtof(field[3].c_str(), nullptr), g.Player().PX);
        EXPECT_EQ(std::strtof(field[4].c_str(), nullptr), g.Player().PY);
    });
}

// The tool draws only the frames a snapshot asks for. Over a long random movie on the real stage
// its trace and snapshots are those of a game drawn every frame.
TEST_F(ReplayTool, DrawingOnlySnapshotFramesChangesNeitherTraceNorSnapshots) {
    std::mt19937 rng(1215);
    std::uniform_int_distribution<int> bits(0, 31), hold(1, 50);
    std::string text;
    // The last line may carry the movie past 30000 frames; --frames 30000 cuts it there.
    for (std::uint64_t n = 0; n < 30000;) {
        const int b = bits(rng), k = hold(rng);
        std::string keys;
        // Bits 0 to 4 stand for L, R, D, Z and X: b = 9 gives "LZ", and b = 0 becomes "." because
        // a line needs a key or a dot.
        for (int i = 0; i < 5; ++i)
            if (b & (1 << i)) keys += "LRDZX"[i];
        text += (keys.empty() ? std::string(".") : keys) + "*" + std::to_string(k) + "\n";
        n += static_cast<std::uint64_t>(k);
    }
    const std::vector<std::uint64_t> shots = {1, 777, 12345, 29999};
    std::string args = "--assets " + Quote(KELVANE_DATA_DIR) + " --frames 30000 --trace " + Path("t.csv");
    for (std::uint64_t f : shots) args += " --snapshot " + std::to_string(f) + ":" + Path(std::to_string(f) + ".bmp");
    ASSERT_EQ(Run(args + " -", text), 0) << err;

    const auto lines = Lines(Read(dir_ / "t.csv"));
    ASSERT_EQ(lines.size(), 30001u);
    Game game(LoadGameData(fs::path(KELVANE_DATA_DIR)));
    RunMovie(game, ParseMovieText(text), 30000, [&](std::uint64_t f, const Game& g) {
        // Inside the lambda a failed ASSERT leaves only this call, so the replay goes on and later
        // frames are still compared.
        ASSERT_EQ(lines[static_cast<std::size_t>(f)], TraceRow(f, g));
        if (std::find(shots.begin(), shots.end(), f) != shots.end()) {
            const std::string name = std::to_string(f) + ".bmp";
            EXPECT_TRUE(DecodeBmp(ReadWholeFile(dir_ / name), name) == g.BackBuffer()) << name;
        }
    });
}

TEST_F(ReplayTool, SnapshotsAreTheBackBufferAfterTheirFrame) {
    // Both spellings of the option are used, with a space and with an equals sign. The movie runs
    // on to frame 100, so a picture taken at the end instead of after its own frame would be told
    // apart.
    ASSERT_EQ(Run(Data() + " --snapshot 3:" + Path("a.bmp") + " --snapshot=90:" + Path("b.bmp") + " -", "R*100\n"), 0)
        << err;
    for (const auto& [frame, name] : {std::pair{3, "a.bmp"}, std::pair{90, "b.bmp"}}) {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(dir_ / name);
        ASSERT_GE(bytes.size(), 54u);
        auto u32 = [&](std::size_t o) {
            return std::uint32_t{bytes[o]} | std::uint32_t{bytes[o + 1]} << 8 | std::uint32_t{bytes[o + 2]} << 16 |
                   std::uint32_t{bytes[o + 3]} << 24;
        };
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(u32(14), 40u); // info header
        EXPECT_EQ(u32(18), 256u);
        EXPECT_EQ(u32(22), 224u); // positive height: bottom-up rows
        EXPECT_EQ(bytes[28], 24); // bits per pixel
        EXPECT_EQ(u32(30), 0u);   // uncompressed
        // A row is 256 x 3 = 768 bytes, already a multiple of 4, so BMP adds no padding: 54 +
        // 172032 = 172086 bytes.
        EXPECT_EQ(bytes.size(), 54u + 256 * 224 * 3);
        auto game = MakeGame(FlatStage());
        RunMovie(*game, ParseMovieText("R*100\n"), static_cast<std::uint64_t>(frame), nullptr);
        EXPECT_TRUE(DecodeBmp(bytes, name) == game->BackBuffer()) << name;
    }
}

TEST_F(ReplayTool, UsageErrorsExitWithStatus2) {
    Write("m.txt", "R\n");
    const std::string movie = Path("m.txt");
    const std::string cases[] = {
        "",
        Data() + " --bogus " + movie,
        Data() + " --frames abc " + movie,
        Data() + " --frames -1 " + movie,
        Data() + " --frames",
        Data() + " --snapshot 5 " + movie,
        Data() + " --snapshot 0:" + Path("x.bmp") + " " + movie,
        Data() + " --snapshot x:" + Path("x.bmp") + " " + movie,
        Data() + " --snapshot 2:" + Path("x.bmp") + " " + movie, // only one frame is run
        Data() + " " + movie + " " + movie,
        Data() + " " + Path("no-such-movie.txt"),
    };
    for (const std::string& args : cases) {
        EXPECT_EQ(Run(args), 2) << args;
        EXPECT_FALSE(err.empty()) << args;
        // A refused command line leaves standard output empty, so its message cannot end up in a
        // trace that is piped on.
        EXPECT_TRUE(out.empty()) << args;
    }
}

TEST_F(ReplayTool, MovieThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    fs::create_directories(dir_ / "a-folder");
    struct Case {
        const char* movie;
        const char* reason;
    };
    // The search is case-sensitive: the first reason is the system's usual wording, the second
    // must have a small "is". Opening a folder for reading can succeed on Linux and fail only at
    // the read, so it is a case of its own.
    for (const Case c : {Case{"no-such.movie", "No such file or directory"}, Case{"a-folder", "is a directory"}}) {
        EXPECT_EQ(Run(Data() + " " + Path(c.movie)), 2) << c.movie;
        EXPECT_NE(err.find((dir_ / c.movie).string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST_F(ReplayTool, MovieErrorsNameTheLine) {
    struct Case {
        const char* movie;
        const char* line;
    };
    for (const Case c :
         {Case{"R\nQ\n", "line 2"}, Case{"# c\n\nR*0\n", "line 3"}, Case{"R*\n", "line 1"}, Case{"*3\n", "line 1"},
          Case{"L.\n", "line 1"}, Case{"r\n", "line 1"}, Case{"R*3x\n", "line 1"}, Case{"R # walk\n", "line 1"},
          Case{"R*99999999999999999999999\n", "line 1"}}) {
        EXPECT_EQ(Run(Data() + " -", c.movie), 2) << c.movie;
        EXPECT_NE(err.find(c.line), std::string::npos) << c.movie << " -> " << err;
    }
}

TEST_F(ReplayTool, MissingOrInvalidDataFileExitsWithStatus1NamingIt) {
    for (const char* name : kDataFiles) {
        const fs::path file = dir_ / "data" / name;
        const std::string saved = Read(file);
        fs::remove(file);
        EXPECT_EQ(Run(Data() + " -", "R\n"), 1) << name;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        Write(std::string("data/") + name, "junk");
        EXPECT_EQ(Run(Data() + " -", "R\n"), 1) << name;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        // Put back before the next turn, so that just one file is bad at a time and the message
        // can only be about that one.
        Write(std::string("data/") + name, saved);
    }
    // With all the files restored the same command succeeds, which shows that the failures came
    // from the files.
    EXPECT_EQ(Run(Data() + " -", "R\n"), 0) << err;
}

TEST(Movie, SyntaxTable) {
    struct Case {
        const char* text;
        std::vector<Keys> frames;
    };
    const Keys none{}, right{.Right = true}, all{true, true, true, true, true};
    const Case cases[] = {
        {"", {}},
        {"# only a comment\n\n   \n", {}},
        {".\n", {none}},
        {"R*3\n", {right, right, right}},
        {"  XZDRL  \r\n", {all}},
        {"ZXLRD*2\n.", {all, all, none}},
        {"R\n#R\n.*1\n", {right, none}},
    };
    for (const Case& c : cases) {
        const Movie movie = ParseMovieText(c.text);
        std::vector<Keys> frames;
        // Asking for exactly movie.frames adds no idle frames after the end, so the lists compare
        // in length as well.
        movie.ForEachFrame(movie.frames, [&](const Keys& k) { frames.push_back(k); });
        EXPECT_EQ(frames, c.frames) << c.text;
    }
}

TEST_F(ReplayTool, PlaysAPlayersStageAndTellsEachRunAtTheGoal) {
    // The stage's own file, with a floor, its start at x 40 and a goal 2 tiles to the right.
    const std::string gids = FloorGidsCsv();
    // The start puts his frame at x 40 - 16 = 24, covering 24 to 55. It shares the pixel at 90
    // with the goal once x is 59, after 35 pixels.
    Write("goal.tmj", R"({"type": "map", "orientation": "orthogonal", "width": 16, "height": 14,
 "tilewidth": 16, "tileheight": 16, "tilesets": [{"firstgid": 1, "tilewidth": 16, "tileheight": 16, "tilecount": 32}],
 "layers": [{"type": "tilelayer", "name": "stage", "width": 16, "height": 14, "data": [)" +
                          gids + R"(]}, {"type": "objectgroup", "objects": [
   {"name": "start", "point": true, "x": 40, "y": 208}, {"name": "goal", "point": true, "x": 90, "y": 200}]}]})");
    // The trace goes to standard output and the finished runs to standard error, so the two can be
    // checked apart.
    ASSERT_EQ(Run(Data() + " --stage " + Path("goal.tmj") + " --trace - -", "R*200\n"), 0) << err;
    const std::vector<std::string> told = Lines(err);
    ASSERT_GE(told.size(), 2u) << err;
    // The same movie gives the same runs, the first and every later one alike.
    const std::size_t colon = told[0].find(": goal in ");
    ASSERT_NE(colon, std::string::npos) << told[0];
    const std::string run = told[0].substr(colon);
    // Only the text from ": goal in " on is compared; what stands before it may differ from line
    // to line.
    for (const std::string& line : told) EXPECT_EQ(line.substr(line.find(": goal in ")), run) << line;
    EXPECT_EQ(Lines(out).size(), 201u); // the trace's header and one row a frame, as without a stage

    // A stage that cannot be played: status 1, naming it.
    Write("small.tmj", R"({"type": "map", "orientation": "orthogonal", "width": 8, "height": 8, "tilewidth": 16,
 "tileheight": 16})");
    // Status 1, as for a bad data file: the command line was right, but the stage it names cannot
    // be played.
    EXPECT_EQ(Run(Data() + " --stage " + Path("small.tmj") + " -", "R\n"), 1);
    EXPECT_NE(err.find("small.tmj: the stage is 8 x 8 tiles, smaller than the view"), std::string::npos) << err;
}

// A stage we ship, by its name, is found beside the tool wherever it runs from; a name none of
// them has is a usage error that lists theirs.
TEST_F(ReplayTool, PlaysAStageWeShipByItsName) {
    const std::string movie = Quote(fs::path(KELVANE_SOURCE_DIR) / "assets" / "stages" / "the-shaft.movie");
    // No --assets here, so the tool has to find its data by itself. The capitals show that the
    // case of a stage's name does not matter.
    ASSERT_EQ(Run("--stage 'THE SHAFT' " + movie), 0) << err;
    EXPECT_NE(err.find(": goal in "), std::string::npos) << err;
    EXPECT_EQ(Run("--stage 'The Shift' " + movie), 2);
    EXPECT_NE(err.find("--stage \"The Shift\": there is no such file, and none of our stages has that name: they are "
                       "\"Crawlway\", \"Crystal Run\", \"Proving Ground\" and \"The Shaft\""),
              std::string::npos)
        << err;
}

} // namespace
} // namespace kelvane::testing
