// Movies as the game writes and plays them: one line per run of equal frames, a file that is a
// whole movie after every frame, and the frames handed out in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "host/movie.hpp"
#include "scratch_dir.hpp"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

std::vector<Keys> Frames(const Movie& movie) {
    std::vector<Keys> frames;
    movie.ForEachFrame(movie.frames, [&](const Keys& k) { frames.push_back(k); });
    return frames;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines that are not comments.
std::vector<std::string> FrameLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#') lines.push_back(l);
    return lines;
}

Keys FromBits(int b) { return Keys{(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0}; }

TEST(MovieLine, LettersInOrderThenTheCount) {
    struct Case {
        Keys keys;
        std::uint64_t count;
        const char* line;
    };
    const Case cases[] = {
        {Keys{}, 1, "."},
        {Keys{}, 60, ".*60"},
        {Keys{.Right = true, .Z = true}, 20, "RZ*20"},
        {Keys{true, true, true, true, true}, 1, "LRDZX"},
        {Keys{.Down = true, .X = true}, 18446744073709551615u, "DX*18446744073709551615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MovieLine(c.keys, c.count), c.line);
        // and it reads back as what it says
        const Movie back = ParseMovieText(MovieLine(c.keys, c.count));
        ASSERT_EQ(back.runs.size(), 1u) << c.line;
        EXPECT_EQ(back.runs[0].keys, c.keys) << c.line;
        EXPECT_EQ(back.runs[0].count, c.count) << c.line;
    }
}

// A movie saved with a byte order mark (as some editors save UTF-8) reads as without it; anywhere
// else the mark is a bad line. A message shows the file's bytes only as printable text or \xHH.
TEST(MovieText, AByteOrderMarkAtTheStartAndNoRawBytesInMessages) {
    EXPECT_EQ(Frames(ParseMovieText("\xEF\xBB\xBFR*2\nZ\n")), Frames(ParseMovieText("R*2\nZ\n")));
    EXPECT_EQ(ParseMovieText("\xEF\xBB\xBF").frames, 0u);
    struct Case {
        std::string text, message;
    };
    for (const Case& c : {Case{"R\n\xEF\xBB\xBFZ\n", "line 2: unexpected the byte 0xEF in \"\\xEF\\xBB\\xBFZ\""},
                          Case{"\xEF\xBBR\n", "line 1: unexpected the byte 0xEF in \"\\xEF\\xBBR\""},
                          Case{"R\x1b[2J\n", "line 1: unexpected the byte 0x1B in \"R\\x1B[2J\""},
                          Case{"R*1\x07\n", "line 1: bad repeat count \"1\\x07\""},
                          Case{"RQ\n", "line 1: unexpected \"Q\" in \"RQ\""}}) {
        SCOPED_TRACE(c.message);
        try {
            ParseMovieText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const MovieError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            for (const char ch : what)
                EXPECT_TRUE(ch >= ' ' && ch <= '~') << "a raw byte " << int(static_cast<unsigned char>(ch));
        }
    }
}

TEST(MoviePlayer, HandsOutEveryFrameInOrderThenIsDone) {
    const Movie movie = ParseMovieText("R*2\n.\nZX*3\n");
    MoviePlayer player(movie);
    std::vector<Keys> got;
    while (!player.Done()) got.push_back(player.Next());
    EXPECT_EQ(got, Frames(movie));
    EXPECT_EQ(player.Played(), 6u);
    EXPECT_EQ(player.Next(), Keys{}); // nothing past the end

    MoviePlayer empty(ParseMovieText("# nothing\n"));
    EXPECT_TRUE(empty.Done());
}

// After every frame the file on disk, read by someone else, is a complete movie of exactly the
// frames appended so far: runs fold as they grow (across 9 -> 10 and 99 -> 100 characters too),
// and a new line starts when the keys change.
TEST(MovieRecorder, TheFileIsTheWholeMovieAfterEveryFrame) {
    ScratchDir scratch;
    const fs::path file = scratch.path() / "run.movie";
    std::vector<Keys> sent;
    const Keys right{.Right = true}, jump{.Right = true, .Z = true};
    for (int i = 0; i < 120; ++i) sent.push_back(right);
    sent.push_back(Keys{});
    for (int i = 0; i < 10; ++i) sent.push_back(jump);
    sent.push_back(right);

    MovieRecorder recorder(file, "first comment\nsecond comment");
    EXPECT_EQ(FrameLines(Read(file)), std::vector<std::string>{});
    std::vector<Keys> expected;
    for (const Keys& k : sent) {
        recorder.Append(k);
        expected.push_back(k);
        const Movie onDisk = LoadMovie(file);
        ASSERT_EQ(Frames(onDisk), expected) << "after frame " << expected.size() << ":\n" << Read(file);
    }
    EXPECT_EQ(recorder.Frames(), sent.size());
    const std::string text = Read(file);
    EXPECT_EQ(text.rfind("# first comment\n# second comment\n", 0), 0u) << text;
    EXPECT_EQ(FrameLines(text), (std::vector<std::string>{"R*120", ".", "RZ*10", "R"}));
}

TEST(MovieRecorder, AnyKeysReadBackAsRecorded) {
    ScratchDir scratch;
    const fs::path file = scratch.path() / "random.movie";
    std::mt19937 rng(1107);
    std::uniform_int_distribution<int> bits(0, 31), hold(1, 40);
    std::vector<Keys> sent;
    {
        MovieRecorder recorder(file, "");
        while (sent.size() < 5000) {
            const Keys k = FromBits(bits(rng));
            for (int n = hold(rng); n > 0; --n) {
                recorder.Append(k);
                sent.push_back(k);
            }
        }
    }
    EXPECT_EQ(Frames(LoadMovie(file)), sent);
}

TEST(MovieRecorder, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    ScratchDir scratch;
    const fs::path cases[] = {
        scratch.path() / "no-such-folder" / "run.movie", // cannot be created
        scratch.path(),                                  // a folder
        "/dev/full",                                     // opens, but takes nothing
    };
    for (const fs::path& file : cases) {
        if (file == "/dev/full" && !fs::exists(file)) continue;
        try {
            MovieRecorder recorder(file, "header");
            ADD_FAILURE() << DisplayName(file) << " was taken";
        } catch (const DataFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(DisplayName(file) + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("cannot"), std::string::npos) << e.what();
        }
    }
}

TEST(MovieRecorder, ReplacesAnOlderFile) {
    ScratchDir scratch;
    const fs::path file = scratch.path() / "old.movie";
    std::ofstream(file) << "L*500\nR*500\nX*500\n";
    {
        MovieRecorder recorder(file, "");
        recorder.Append(Keys{.Z = true});
    }
    EXPECT_EQ(FrameLines(Read(file)), std::vector<std::string>{"Z"});
}

} // namespace
} // namespace kelvane::testing
