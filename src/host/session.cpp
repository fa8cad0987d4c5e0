#include "host/session.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "gfx/bmp.hpp"
#include "gfx/error.hpp"
#include "host/desktop_window.hpp"
#include "host/file_io.hpp"
#include "host/stage_name.hpp"

namespace kelvane {

void Platform::ReportNotice(const std::string& message) {
    std::fprintf(stderr, "kelvane: %s\n", message.c_str());
    std::fflush(stderr);
}

void Platform::ShowRunTime(const std::string& text) { ReportNotice(text); }

void FrameKeys::Play(Movie movie, std::string name) {
    movie_.emplace(std::move(movie));
    movieName_ = std::move(name);
}

void FrameKeys::Record(std::unique_ptr<Recording> recorder) { recorder_ = std::move(recorder); }

Keys FrameKeys::Next(Platform& platform) {
    Keys keys;
    if (movie_ && !movie_->Done()) {
        keys = movie_->Next();
    } else {
        if (movie_) {
            const std::uint64_t n = movie_->Played();
            platform.ReportNotice("the movie " + movieName_ + " has ended after " + std::to_string(n) +
                                  (n == 1 ? " frame" : " frames") + ": the keyboard has control now");
            movie_.reset();
        }
        keys = platform.PollKeys();
    }
    if (recorder_) {
        try {
            recorder_->Append(keys);
        } catch (const DataFileError& e) {
            platform.ReportNotice(std::string(e.what()) + ": the recording stops here, after " +
                                  std::to_string(recorder_->Frames()) + " frames");
            recorder_.reset();
        }
    }
    return keys;
}

namespace {

constexpr const char* kRecordingHeader =
    "Kelvane movie recorded by the game: the keys of every frame, L R D Z X or . for none,\n"
    "*K for K frames alike. Play it with kelvane --play FILE or kelvane-replay FILE.";

} // namespace

namespace {

// A start that failed: a start-up error while no game runs, a stage that cannot be played once
// one does.
void ReportFailedStart(const Session& session, Platform& platform, const std::string& message) {
    if (session.Running()) platform.ReportUnplayableStage(message);
    else platform.ReportStartupError(message);
}

// What the player is told of a stage that cannot be played; the error names the file and says why.
std::string CannotPlayStage(const std::exception& error) {
    return std::string("cannot play the stage ") + error.what();
}

// The player's stage read and checked, or none for the game's own.
std::optional<PlayerStageData> ReadStage(const StageToPlay& stage) {
    if (const auto* bytes = std::get_if<StageBytes>(&stage))
        return ReadPlayerStage(bytes->bytes, bytes->name, bytes->format);
    if (const auto* read = std::get_if<PlayerStageData>(&stage)) return *read;
    return std::nullopt;
}

} // namespace

StartUp Session::Start(Platform& platform, const DataFileReader& files, const StageToPlay& stage) {
    std::optional<PlayerStageData> player;
    try {
        player = ReadStage(stage);
    } catch (const std::exception& e) {
        ReportFailedStart(*this, platform, CannotPlayStage(e));
        return StartUp::Failed;
    }
    // A stage no file was read for (the stage maker's) goes by its label.
    std::optional<std::string> name;
    if (player) name = player->name.empty() ? StageNameOfFile(player->label) : player->name;
    std::optional<std::string> key;
    if (player) key = StageContentKey(*player);
    std::unique_ptr<Game> game;
    try {
        std::optional<GameData> data = player ? LoadGameData(files, std::move(*player)) : LoadGameData(files);
        if (!data) return StartUp::Waiting;
        game = std::make_unique<Game>(std::move(*data));
    } catch (const std::exception& e) {
        ReportFailedStart(*this, platform, e.what());
        return StartUp::Failed;
    }
    game_ = std::move(game);
    keys_ = FrameKeys();
    stageKey_ = key;
    stageName_ = name.value_or("");
    menu_.Close();
    if (const auto* bytes = std::get_if<StageBytes>(&stage)) menu_.AddOpened(MenuStage{*name, *bytes, key});
    else if (std::holds_alternative<std::monostate>(stage)) menu_.SetPlaying(0);
    else menu_.SetPlaying(StageMenu::kNone);
    platform.ShowStage(name);
    return StartUp::Started;
}

void Session::Frame(Platform& platform) {
    game_->Update(keys_.Next(platform));
    sound_.SetMuted(muted_);
    sound_.Frame(game_->Events(), samples_);
    platform.QueueSound(samples_);
    if (const std::optional<std::uint64_t> run = game_->FinishedRun()) {
        std::uint64_t best = *game_->BestRun();
        if (stageKey_) {
            times_.Record(*stageKey_, stageName_, *run);
            best = std::min(best, times_.times().Best(*stageKey_).value_or(best));
        }
        platform.ShowRunTime(DescribeFinishedRun(*game_->LastResult(), best));
    }
    game_->Render();
    platform.Present(game_->BackBuffer());
}

void Session::Redraw(Platform& platform) {
    if (menu_.open()) platform.Present(menu_.picture());
    else platform.Present(game_->BackBuffer());
}

Session::MenuResult Session::Menu(Platform& platform, MenuCommand command) {
    if (!Running()) return MenuResult::Unchanged;
    if (!menu_.open()) {
        if (command != MenuCommand::Toggle) return MenuResult::Unchanged;
        menu_.Open(game_->BackBuffer());
        menu_.Draw(times_.times());
        Redraw(platform);
        return MenuResult::Opened;
    }
    const std::size_t before = menu_.selected();
    if (menu_.Handle(command)) return MenuResult::Chosen;
    if (!menu_.open()) {
        Redraw(platform);
        return MenuResult::Closed;
    }
    if (menu_.selected() == before) return MenuResult::Unchanged;
    menu_.Draw(times_.times());
    Redraw(platform);
    return MenuResult::Moved;
}

void Session::SetMuted(bool muted) noexcept { muted_ = muted; }

void Session::PauseSound(Platform& platform) noexcept {
    sound_.SetMuted(true);
    sound_.Frame(FrameEvents{}, samples_);
    platform.QueueSound(samples_);
}

std::string DescribeFinishedRun(const RunResult& run, std::uint64_t best) { return DescribeRunResult(run, best); }

namespace {

// The window's icon from the hero's sheet that start-up has just read. The icon is only
// decoration: a sheet that cannot be read for it again leaves the window without one.
void SetHeroIcon(DesktopPlatform& platform, const DataFileReader& files) {
    try {
        const std::optional<DataFile> sheet = files(kHeroSheetFile);
        if (!sheet) return;
        const Icon icon = HeroIcon(DecodeBmp(sheet->bytes, sheet->label), kIconScale);
        if (!icon.empty()) platform.SetIcon(icon);
    } catch (const std::exception&) {}
}

// A stage file on disk, started on: its bytes read here, then decoded by the session as any
// host's. A file that cannot be read is reported as one that cannot be decoded.
StartUp StartOnFile(Session& session, DesktopPlatform& platform, const DataFileReader& files,
                    const std::optional<std::filesystem::path>& stageFile) {
    if (!stageFile) return session.Start(platform, files);
    StageBytes stage;
    try {
        stage = ReadStageFile(*stageFile);
    } catch (const std::exception& e) {
        ReportFailedStart(session, platform, CannotPlayStage(e));
        return StartUp::Failed;
    }
    return session.Start(platform, files, stage);
}

// A stage chosen in the menu, from its start: a file read from the disk, or the bytes the menu
// holds, or the game's own.
StartUp StartMenuStage(Session& session, DesktopPlatform& platform, const DataFileReader& files,
                       const MenuStage& stage) {
    if (const auto* file = std::get_if<std::filesystem::path>(&stage.source))
        return StartOnFile(session, platform, files, *file);
    if (const auto* bytes = std::get_if<StageBytes>(&stage.source)) return session.Start(platform, files, *bytes);
    return session.Start(platform, files);
}

// The movie to play first and the recording to write, as the options ask; false when one cannot
// be had (the error reported).
bool StartMovies(Session& session, Platform& platform, const HostOptions& options) {
    if (options.play) {
        const std::string name = DisplayName(*options.play);
        try {
            session.Play(LoadMovie(*options.play), name);
        } catch (const DataFileError& e) { // it names the file and says why
            platform.ReportStartupError(std::string("cannot play the movie ") + e.what());
            return false;
        } catch (const std::exception& e) { // MovieError: it names the line
            platform.ReportStartupError("cannot play the movie " + name + ": " + e.what());
            return false;
        }
    }
    if (options.record) {
        try {
            session.Record(std::make_unique<MovieRecorder>(*options.record, kRecordingHeader));
        } catch (const std::exception& e) {
            platform.ReportStartupError(std::string("cannot record to ") + e.what());
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// The desktop's best times: in the user's data folder, problems told as notices.
KeptBestTimes DesktopBestTimes(Platform& platform) {
    const BestTimesStore::Report report = [&platform](const std::string& message) { platform.ReportNotice(message); };
    const std::optional<std::filesystem::path> folder = UserDataFolder();
    if (!folder) return KeptBestTimes(nullptr, report);
    return KeptBestTimes(std::make_unique<BestTimesFile>(*folder), report);
}

} // namespace

int RunDesktop(DesktopPlatform& platform, const DataFileReader& files, const HostOptions& options) {
    Session session;
    session.KeepBestTimes(DesktopBestTimes(platform));
    session.SetMenuPlayKey(MenuPlayKeyName(options.keys));
    switch (StartOnFile(session, platform, files, options.stage)) {
    case StartUp::Started: break;
    case StartUp::Waiting: // a desktop's files are all there at once; one that is not counts as missing
        platform.ReportStartupError("the data files are not all there");
        return 1;
    case StartUp::Failed: return 1;
    }
    if (!StartMovies(session, platform, options)) return 1;
    SetHeroIcon(platform, files);
    if (!platform.BeginFrames()) return 1;

    FrameClock clock;
    bool paused = false;
    if (options.mute) session.SetMuted(true);
    const auto pause = [&](bool on) {
        if (on == paused) return;
        paused = on;
        if (paused) session.PauseSound(platform);
        platform.ShowPaused(paused);
    };
    const std::function<void()> frame = [&] {
        if (paused || session.MenuOpen()) session.Redraw(platform);
        else session.Frame(platform);
    };
    bool recording = options.record.has_value();
    // Another stage has started: a movie holds one stage's run, so the recording ends with what
    // it holds, which replays as any other.
    const auto anotherStage = [&] {
        pause(false);
        if (recording) {
            platform.ReportNotice("the recording " + DisplayName(*options.record) +
                                  " ends here: another stage is played");
            recording = false;
        }
    };
    bool shippedListed = false; // the stages we ship are read when the menu first opens
    bool menuShown = false;
    const auto showMenu = [&] {
        if (session.MenuOpen() == menuShown) return;
        menuShown = session.MenuOpen();
        platform.ShowMenu(menuShown);
    };
    while (platform.PumpEvents()) {
        // A stage dropped on the window: a new session on it, from its start, the keys the
        // keyboard's. A stage that cannot be played is reported and the game that ran goes on.
        if (std::optional<std::filesystem::path> dropped = platform.TakeDroppedFile()) {
            if (StartOnFile(session, platform, files, dropped) == StartUp::Started) anotherStage();
            showMenu();
        }
        for (const MenuCommand command : platform.TakeMenuCommands()) {
            if (!shippedListed && command == MenuCommand::Toggle) {
                session.SetShippedStages(ShippedMenuStages(options.stagesFolder));
                shippedListed = true;
            }
            if (session.Menu(platform, command) == Session::MenuResult::Chosen) {
                if (StartMenuStage(session, platform, files, session.menu().chosen()) == StartUp::Started)
                    anotherStage();
                else session.Redraw(platform);
            }
            showMenu();
        }
        // The pause key counts for nothing while the menu is open.
        if (platform.TakePauseRequest() && !session.MenuOpen()) pause(!paused);
        if (platform.TakeMuteRequest()) session.SetMuted(!session.Muted());
        clock.Idle(platform, frame);
    }

    platform.EndFrames();
    return 0;
}

} // namespace kelvane
