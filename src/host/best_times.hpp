#pragma once
// The best run of each player's stage, kept from one start of the game to the next. A stage is
// known by its content (its cells, start and goal), so an edited stage has a time of its own and a
// stage renamed or saved in another format keeps its time. The times are a small text (BestTimes),
// kept by a host where it keeps such things: a file in the user's data folder on the desktop
// (BestTimesFile), the browser's local storage on the page.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/data_files.hpp"

namespace kelvane {

// A stage's key: 16 hexadecimal digits of a 64-bit FNV-1a hash of its size, cells, start and goal
// (not its name).
std::string StageContentKey(const PlayerStageData& stage);

// The best times, by key. As text, one line a stage after a first line that says what it is:
//   kelvane best times 1
//   0123456789abcdef 1861 Crystal Run
// the key, the best run in frames (1 or more) and the stage's name when it was run, for anyone
// reading the file (any control character in it written as '?'). Lines starting with '#' and blank
// lines are comments.
class BestTimes {
public:
    struct Entry {
        std::uint64_t frames = 0;
        std::string name;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::optional<std::uint64_t> Best(const std::string& key) const;
    // A run of the stage: kept when it is the stage's first or beats its best. True when it was.
    bool Record(const std::string& key, const std::string& name, std::uint64_t frames);
    const std::map<std::string, Entry>& entries() const noexcept { return entries_; }

    std::string Text() const;
    // The times a text holds, and what is wrong with it, if anything: the first bad line, by its
    // number ("line 3 is not KEY FRAMES NAME"). The good lines are read all the same (a key given
    // twice keeps its best), so a damaged text loses nothing else.
    struct FromText;
    static FromText Read(std::string_view text);

    friend bool operator==(const BestTimes&, const BestTimes&) = default;

private:
    std::map<std::string, Entry> entries_;
};

struct BestTimes::FromText {
    BestTimes times;
    std::optional<std::string> problem;
};

// Where a host keeps the times' text. Problems are told through `report`, one line each, worded
// for the player; none stops the game, and the times go on in memory.
class BestTimesStore {
public:
    using Report = std::function<void(const std::string&)>;
    virtual ~BestTimesStore() = default;
    // The times kept. A text that cannot be read whole is reported, kept aside (never deleted) and
    // begun anew with what could be read of it.
    virtual BestTimes Load(const Report& report) = 0;
    // The times, kept whole in place of those before.
    virtual void Save(const BestTimes& times, const Report& report) = 0;
};

// The desktop's store: best-times.txt in `folder` (made when first needed). Saving writes the
// whole text to best-times.txt.tmp beside it, then renames that over the file, so the file is
// always either the old times or the new. A file that cannot be read or is damaged is renamed
// aside to best-times.txt.damaged (or .damaged-2, -3...: none is overwritten), said so in one line,
// and a new one written; a folder that cannot be written is said so once, and the times last this
// run of the game only.
class BestTimesFile final : public BestTimesStore {
public:
    explicit BestTimesFile(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path File() const { return folder_ / "best-times.txt"; }
    BestTimes Load(const Report& report) override;
    void Save(const BestTimes& times, const Report& report) override;

private:
    bool Write(const BestTimes& times, const Report& report);
    std::filesystem::path folder_;
    bool toldUnwritable_ = false;
};

// The user's data folder for the game: %APPDATA%\Kelvane on Windows; elsewhere
// $XDG_DATA_HOME/kelvane when that is set to an absolute path, else ~/.local/share/kelvane. None
// when the environment gives no place.
std::optional<std::filesystem::path> UserDataFolder();

// The times of a session's stages, loaded from the store when first asked for (a game that never
// shows them or finishes a run reads nothing) and saved after each new best. Without a store they
// last as long as the object.
class KeptBestTimes {
public:
    KeptBestTimes() = default;
    KeptBestTimes(std::unique_ptr<BestTimesStore> store, BestTimesStore::Report report)
        : store_(std::move(store)), report_(std::move(report)) {}
    // A finished run: kept, and the store written, when it beats the best.
    void Record(const std::string& key, const std::string& name, std::uint64_t frames);
    const BestTimes& times();

private:
    std::unique_ptr<BestTimesStore> store_;
    BestTimesStore::Report report_;
    bool loaded_ = false;
    BestTimes times_;
};

} // namespace kelvane
