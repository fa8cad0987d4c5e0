/*
 * Keeps the fastest run of a player's stage under a key hashed from the stage's content, and moves
 * those times between memory, text and a file. KeptBestTimes loads its store on first use, hands
 * finished runs to BestTimes::Record and saves only when one is a new best. BestTimesFile turns
 * the file's bytes into times through Read and writes back what Text gives. The header line, the
 * key's form and the bytes fed to the hash make up the stored format: change one of them and times
 * already kept are no longer found.
 */
#include "host/best_times.hpp"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

#include "game/tile_map.hpp"
#include "gfx/error.hpp"
#include "host/file_io.hpp"

namespace kelvane {
namespace {

constexpr std::string_view kHeader = "kelvane best times 1";
// The file is a line a stage: far below this however many stages a player runs. A larger file is
// no file of ours.
constexpr std::uintmax_t kMostBytes = std::uintmax_t{1} << 20;

struct Fnv {
    std::uint64_t hash = 14695981039346656037ULL;
    void Byte(std::uint8_t b) noexcept {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    // Takes the eight bytes lowest first by shifting, so the key does not depend on the machine's
    // byte order: 258 goes in as 2, 1 and six zeros, -1 as eight bytes of 255.
    void Number(std::int64_t n) noexcept {
        for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * i)));
    }
};

// Accepts the form StageContentKey makes and no other. Capitals are refused because the map
// compares keys as exact text, so such an entry would never match a stage.
bool IsKey(std::string_view key) noexcept {
    if (key.size() != 16) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Keeps a name on its one line: a line break inside it would start a false entry in the text.
// Bytes from 0x80 up pass unchanged, so UTF-8 names survive.
std::string Printable(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

} // namespace

std::string StageContentKey(const PlayerStageData& stage) {
    Fnv fnv;
    for (std::uint8_t b : EncodeMap(stage.stage.width, stage.stage.height, stage.stage.map)) fnv.Byte(b);
    // The marks, each after a byte that says whether it is there.
    fnv.Byte(stage.marks.start ? 1 : 0);
    if (stage.marks.start) {
        fnv.Number(stage.marks.start->x);
        fnv.Number(stage.marks.start->y);
    }
    fnv.Byte(stage.marks.goal ? 1 : 0);
    if (const auto& goal = stage.marks.goal) {
        fnv.Number(goal->x);
        fnv.Number(goal->y);
        fnv.Number(goal->w);
        fnv.Number(goal->h);
    }
    // The things, in the map's order; a stage without any keeps the key it had before there were
    // things.
    if (!stage.marks.things.empty()) {
        fnv.Byte(2);
        fnv.Number(static_cast<std::int64_t>(stage.marks.things.size()));
        for (const StageThing& thing : stage.marks.things) {
            // The kind goes in by its numeric value, so renumbering the kinds changes the key of
            // every stage that has things.
            fnv.Byte(static_cast<std::uint8_t>(thing.kind));
            fnv.Number(thing.area.x);
            fnv.Number(thing.area.y);
            fnv.Number(thing.area.w);
            fnv.Number(thing.area.h);
            fnv.Byte(thing.startsRight ? 1 : 0);
        }
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string key(16, '0');
    // The highest four bits come first: i = 0 shifts by 60, i = 15 by 0. Leading zeros stay, which
    // keeps the key at the 16 digits IsKey asks for.
    for (int i = 0; i < 16; ++i) key[static_cast<std::size_t>(i)] = kDigits[(fnv.hash >> (60 - 4 * i)) & 0xF];
    return key;
}

std::optional<std::uint64_t> BestTimes::Best(const std::string& key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.frames;
}

bool BestTimes::Record(const std::string& key, const std::string& name, std::uint64_t frames) {
    if (frames == 0) return false;
    const auto it = entries_.find(key);
    // A tie keeps the older entry, name included: against a best of 1861, a run of 1861 returns
    // false and one of 1860 replaces both frames and name.
    if (it != entries_.end() && it->second.frames <= frames) return false;
    entries_[key] = Entry{frames, Printable(name)};
    return true;
}

std::string BestTimes::Text() const {
    std::string text(kHeader);
    text += "\n# a line a stage, by its content: KEY FRAMES NAME (the best run, in frames at 60 a second)\n";
    for (const auto& [key, entry] : entries_)
        text += key + ' ' + std::to_string(entry.frames) + ' ' + Printable(entry.name) + '\n';
    return text;
}

BestTimes::FromText BestTimes::Read(std::string_view text) {
    FromText read;
    const auto bad = [&](std::size_t line, const std::string& why) {
        if (!read.problem) read.problem = "line " + std::to_string(line) + " " + why;
    };
    bool header = false;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Blank lines and comments are counted too, so the number reported is the line's place in
        // the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (!header) {
            if (line != kHeader) {
                bad(number, "is not \"" + std::string(kHeader) + "\"");
                break; // no file of ours: nothing in it is a time
            }
            header = true;
            continue;
        }
        const std::size_t space = line.find(' ');
        // Only the first two spaces split the line, so a name may hold spaces itself. Without a
        // second space the digits run to the line's end and the name is empty, which is accepted.
        const std::size_t space2 = space == std::string_view::npos ? space : line.find(' ', space + 1);
        const std::string_view key = line.substr(0, space);
        const std::string_view digits =
            space == std::string_view::npos ? std::string_view{} : line.substr(space + 1, space2 - space - 1);
        std::uint64_t frames = 0;
        const auto [end2, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), frames);
        // The number must fill its field: "18x" stops from_chars early, a sign is not taken, and a
        // value past 64 bits sets ec. Each makes the line bad, and reading goes on with the next.
        if (!IsKey(key) || digits.empty() || ec != std::errc{} || end2 != digits.data() + digits.size() ||
            frames == 0) {
            bad(number, "is not KEY FRAMES NAME (16 hexadecimal digits, a number of frames, a name)");
            continue;
        }
        const std::string_view name = space2 == std::string_view::npos ? std::string_view{} : line.substr(space2 + 1);
        // Going through Record lets a repeated key keep its lower time, whichever line comes
        // first.
        read.times.Record(std::string(key), std::string(name), frames);
    }
    // Catches a text of nothing but blank lines and comments. An empty text is no problem and
    // simply holds no times.
    if (!header && !read.problem && !text.empty()) bad(number, "ends before \"" + std::string(kHeader) + "\"");
    return read;
}

namespace {

// The first free name beside `file` to keep a damaged copy under.
std::filesystem::path AsideName(const std::filesystem::path& file) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::filesystem::path aside = file;
        aside += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) return aside;
    }
}

} // namespace

BestTimes BestTimesFile::Load(const Report& report) {
    const std::filesystem::path file = File();
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    // No file yet is the ordinary first start: nothing is reported and nothing written.
    if (!std::filesystem::exists(status)) return {};
    std::string problem;
    BestTimes::FromText read;
    try {
        const std::vector<std::uint8_t> bytes = ReadPlayerFile(file, kMostBytes, "1 MiB: a line a stage is far less");
        read = BestTimes::Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!read.problem) return read.times;
        problem = DisplayName(file) + ": " + *read.problem;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    const std::filesystem::path aside = AsideName(file);
    std::filesystem::rename(file, aside, ec);
    // Zero when reading the file threw, since `read` is then still empty; after a bad line it
    // counts the stages whose lines were good.
    const std::size_t kept = read.times.entries().size();
    report("the best times cannot be read (" + problem + "): " +
           (ec ? "the file stays as it is" : "the file is kept as " + DisplayName(aside.filename())) + ", and " +
           (kept == 0
                ? "the times begin anew"
                : "a new one keeps the " + std::to_string(kept) + (kept == 1 ? " time" : " times") + " read from it"));
    // Written only once the damaged file has moved aside; otherwise this would replace the one
    // copy there is.
    if (!ec) Write(read.times, report);
    return read.times;
}

void BestTimesFile::Save(const BestTimes& times, const Report& report) { Write(times, report); }

bool BestTimesFile::Write(const BestTimes& times, const Report& report) {
    const std::filesystem::path file = File();
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    try {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec) throw DataFileError(DisplayName(folder_), "cannot make the folder: " + ec.message());
        const std::string text = times.Text();
        WriteWholeFile(temporary, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        std::filesystem::rename(temporary, file, ec);
        if (ec && std::filesystem::exists(file)) {
            // Where a rename does not replace a file (some Windows runtimes), the old one goes
            // first: for that moment the times are in the temporary file alone.
            std::error_code removed;
            std::filesystem::remove(file, removed);
            std::filesystem::rename(temporary, file, ec);
        }
        if (ec) {
            std::filesystem::remove(temporary, ec);
            throw DataFileError(DisplayName(file), "cannot replace it: " + ec.message());
        }
        return true;
    } catch (const std::exception& e) {
        // A failure is told once for this object's life, as Save runs after each new best and
        // would repeat the same line.
        if (!toldUnwritable_) {
            toldUnwritable_ = true;
            report(std::string("the best times cannot be kept (") + e.what() + "): they last until the game ends");
        }
        return false;
    }
}

std::optional<std::filesystem::path> UserDataFolder() {
#ifdef _WIN32
    if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData != nullptr && appData[0] != L'\0')
        return std::filesystem::path(appData) / L"Kelvane";
    return std::nullopt;
#else
    // The value counts only when it starts with '/'; a relative one is passed over and HOME is
    // tried next.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::filesystem::path(data) / "kelvane";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "kelvane";
    return std::nullopt;
#endif
}

const BestTimes& KeptBestTimes::times() {
    if (!loaded_) {
        // Set before loading, so a store that throws is not asked again on the next call.
        loaded_ = true;
        if (store_) times_ = store_->Load(report_);
    }
    return times_;
}

void KeptBestTimes::Record(const std::string& key, const std::string& name, std::uint64_t frames) {
    // Loads the kept times first. Without this the run would be compared with an empty list, and
    // saving it would replace the stored times with this one alone.
    times();
    if (times_.Record(key, name, frames) && store_) store_->Save(times_, report_);
}

} // namespace kelvane
