/*
 * Converts movies between text and runs of equal key states, plays them frame by frame and records
 * them to disk. A file or stream ends up in ParseMovieText, which parses line by line and merges
 * neighbouring runs with the same keys; MoviePlayer then walks the runs. MovieRecorder writes the
 * syntax that ParseLine reads, using MovieLine. It rewrites its last line at each frame, so after
 * an Append that returns, the file holds the movie up to that frame.
 */
#include "host/movie.hpp"

#include <cerrno>
#include <charconv>
#include <istream>
#include <iterator>
#include <system_error>

#include "gfx/error.hpp"
#include "host/file_io.hpp"

namespace kelvane {

namespace {

// Also drops the '\r' that a CRLF line keeps after the split at '\n'.
std::string_view Trim(std::string_view s) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// Bytes from 0x80 up fail this test whether char is signed or not, being either negative or above
// '~'.
bool IsPrintable(char c) { return c >= ' ' && c <= '~'; }

// Text from the file as a message may show it: printable ASCII as it is, any other byte as \xHH,
// so that a message never carries raw bytes to a terminal or a dialog.
std::string Shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (IsPrintable(c)) {
            out += c;
        } else {
            constexpr const char* kHex = "0123456789ABCDEF";
            const auto b = static_cast<unsigned char>(c);
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// One key letter as a message names it: "Q", or "the byte 0xEF".
std::string ShownKey(char c) {
    return IsPrintable(c) ? "\"" + std::string(1, c) + "\"" : "the byte 0x" + Shown(std::string_view(&c, 1)).substr(2);
}

// Expects a trimmed line. Letters may come in any order and repeat, since each only sets its flag:
// "RLR*3" holds Left and Right for 3 frames. Spaces around '*' are refused.
Movie::Run ParseLine(std::string_view line, long long number) {
    Movie::Run run;
    run.count = 1;
    std::string_view keys = line;
    const std::size_t star = line.find('*');
    if (star != std::string_view::npos) {
        keys = line.substr(0, star);
        const std::string_view count = line.substr(star + 1);
        std::uint64_t k = 0;
        const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), k);
        // from_chars stops at the first character that is no digit, so end must reach the end of
        // the text, which refuses "3x". A count too large for 64 bits is reported in ec.
        if (count.empty() || ec != std::errc() || end != count.data() + count.size() || count.front() == '+')
            throw MovieError(number, "bad repeat count \"" + Shown(count) + "\" (expected *K with K >= 1)");
        if (k < 1) throw MovieError(number, "repeat count must be at least 1");
        run.count = k;
    }
    if (keys.empty()) throw MovieError(number, "no keys before '*' (use '.' for no key)");
    if (keys == ".") return run;
    for (char c : keys) {
        switch (c) {
        case 'L': run.keys.Left = true; break;
        case 'R': run.keys.Right = true; break;
        case 'D': run.keys.Down = true; break;
        case 'Z': run.keys.Z = true; break;
        case 'X': run.keys.X = true; break;
        default:
            throw MovieError(number, "unexpected " + ShownKey(c) + " in \"" + Shown(line) +
                                         "\" (keys are L R D Z X, or . for none)");
        }
    }
    return run;
}

} // namespace

Movie ParseMovieText(std::string_view text) {
    // A byte order mark, as some editors save UTF-8 text, is no part of the movie.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Movie movie;
    long long number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment lines count as well, so errors give the line's place in the file.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        Movie::Run run = ParseLine(line, number);
        // Compared by subtraction because the sum itself would wrap around. As frames totals the
        // counts, this also keeps the merged count below from overflowing.
        if (movie.frames > UINT64_MAX - run.count) throw MovieError(number, "movie too long");
        movie.frames += run.count;
        if (!movie.runs.empty() && movie.runs.back().keys == run.keys) movie.runs.back().count += run.count;
        else movie.runs.push_back(run);
    }
    return movie;
}

Movie ParseMovieStream(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw MovieError(1, "cannot read the movie");
    return ParseMovieText(text);
}

Movie LoadMovie(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
    return ParseMovieText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A count of 1 is left out and the letters keep a fixed order: Left and Z held for 3 frames give
// "LZ*3".
std::string MovieLine(const Keys& keys, std::uint64_t count) {
    char letters[5];
    std::size_t n = 0;
    if (keys.Left) letters[n++] = 'L';
    if (keys.Right) letters[n++] = 'R';
    if (keys.Down) letters[n++] = 'D';
    if (keys.Z) letters[n++] = 'Z';
    if (keys.X) letters[n++] = 'X';
    std::string line = n > 0 ? std::string(letters, n) : std::string(1, '.');
    if (count > 1) {
        line += '*';
        line += std::to_string(count);
    }
    return line;
}

// A used-up run is left only at the following call. Past the end it returns no keys and leaves
// played_ alone, so played_ counts only frames of the movie.
Keys MoviePlayer::Next() noexcept {
    while (run_ < movie_.runs.size() && inRun_ >= movie_.runs[run_].count) {
        ++run_;
        inRun_ = 0;
    }
    if (run_ >= movie_.runs.size()) return Keys{};
    ++inRun_;
    ++played_;
    return movie_.runs[run_].keys;
}

MovieRecorder::MovieRecorder(const std::filesystem::path& file, std::string_view header) : file_(file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        throw DataFileError(DisplayName(file), "cannot create file (it is a directory)");
    errno = 0;
    // Binary mode keeps one byte per character, so offsets added up from string sizes match the
    // file; text mode on Windows would write '\n' as two bytes.
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) throw DataFileError(DisplayName(file), Reason("cannot create file"));
    std::string text;
    std::string_view rest = header;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // The mark makes ParseMovieText skip the header's lines when the movie is read back.
        text += "# ";
        text += rest.substr(0, end);
        text += '\n';
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    Write(0, text);
    runStart_ = static_cast<std::streamoff>(text.size());
}

void MovieRecorder::Append(const Keys& keys) {
    if (runCount_ > 0 && keys == runKeys_) {
        ++runCount_; // the run's line grows in place
    } else {
        // Steps over the finished line, the + 1 being its '\n': "L*12" moves the start by 5.
        if (runCount_ > 0) runStart_ += static_cast<std::streamoff>(MovieLine(runKeys_, runCount_).size() + 1);
        runKeys_ = keys;
        runCount_ = 1;
    }
    // A growing count never shortens the line ("L", "L*2", "L*10"), so the new text covers the old
    // and nothing has to be truncated.
    Write(runStart_, MovieLine(runKeys_, runCount_) + '\n');
    ++frames_;
}

void MovieRecorder::Write(std::streamoff at, const std::string& text) {
    // Cleared so that Reason cannot report the cause of an earlier failure.
    errno = 0;
    out_.seekp(at);
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
    if (!out_) throw DataFileError(DisplayName(file_), Reason("cannot write file"));
}

} // namespace kelvane
