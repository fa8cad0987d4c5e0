#include "host/session.hpp"

#include <cstdio>
#include <exception>

#include "gfx/bmp.hpp"
#include "gfx/error.hpp"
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
    platform.ShowStage(name);
    return StartUp::Started;
}

void Session::Frame(Platform& platform) {
    game_->Update(keys_.Next(platform));
    if (game_->FinishedRun()) platform.ShowRunTime(DescribeFinishedRun(*game_->LastResult(), *game_->BestRun()));
    game_->Render();
    platform.Present(game_->BackBuffer());
}

void Session::Redraw(Platform& platform) { platform.Present(game_->BackBuffer()); }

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

int RunDesktop(DesktopPlatform& platform, const DataFileReader& files, const HostOptions& options) {
    Session session;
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
    const auto pause = [&](bool on) {
        if (on == paused) return;
        paused = on;
        platform.ShowPaused(paused);
    };
    const std::function<void()> frame = [&] {
        if (paused) session.Redraw(platform);
        else session.Frame(platform);
    };
    bool recording = options.record.has_value();
    while (platform.PumpEvents()) {
        // A stage dropped on the window: a new session on it, from its start, the keys the
        // keyboard's. A stage that cannot be played is reported and the game that ran goes on.
        if (std::optional<std::filesystem::path> dropped = platform.TakeDroppedFile()) {
            if (StartOnFile(session, platform, files, dropped) == StartUp::Started) {
                pause(false);
                if (recording) {
                    platform.ReportNotice("the recording " + DisplayName(*options.record) +
                                          " ends here: another stage is played");
                    recording = false;
                }
            }
        }
        if (platform.TakePauseRequest()) pause(!paused);
        clock.Idle(platform, frame);
    }

    platform.EndFrames();
    return 0;
}

} // namespace kelvane
