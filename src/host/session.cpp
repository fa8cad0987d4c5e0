#include "host/session.hpp"

#include <cstdio>
#include <exception>

#include "gfx/bmp.hpp"
#include "gfx/error.hpp"
#include "host/file_io.hpp"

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

StartUp Session::Build(Platform& platform, const DataFileReader& files, std::optional<PlayerStageData> stage,
                       std::unique_ptr<Game>& game) {
    try {
        std::optional<GameData> data = stage ? LoadGameData(files, std::move(*stage)) : LoadGameData(files);
        if (!data) return StartUp::Waiting;
        game = std::make_unique<Game>(std::move(*data));
    } catch (const std::exception& e) {
        platform.ReportStartupError(e.what());
        return StartUp::Failed;
    }
    return StartUp::Started;
}

StartUp Session::Start(Platform& platform, const DataFileReader& files) {
    std::unique_ptr<Game> game;
    const StartUp outcome = Build(platform, files, std::nullopt, game);
    if (outcome != StartUp::Started) return outcome;
    game_ = std::move(game);
    keys_ = FrameKeys();
    return outcome;
}

template <class ReadStage>
StartUp Session::BuildOnStage(Platform& platform, const DataFileReader& files, const ReadStage& read,
                              std::unique_ptr<Game>& game) {
    std::optional<PlayerStageData> stage;
    try {
        stage = read();
    } catch (const std::exception& e) { // it names the file and says why
        platform.ReportStartupError(std::string("cannot play the stage ") + e.what());
        return StartUp::Failed;
    }
    return Build(platform, files, std::move(stage), game);
}

StartUp Session::Start(Platform& platform, const DataFileReader& files, const StageBytes& stage) {
    std::unique_ptr<Game> game;
    const StartUp outcome = BuildOnStage(
        platform, files, [&] { return ReadPlayerStage(stage.bytes, stage.name, stage.format); }, game);
    if (outcome != StartUp::Started) return outcome;
    game_ = std::move(game);
    keys_ = FrameKeys();
    return outcome;
}

StartUp Session::Start(Platform& platform, const DataFileReader& files, PlayerStageData stage) {
    std::unique_ptr<Game> game;
    const StartUp outcome = BuildOnStage(platform, files, [&] { return std::move(stage); }, game);
    if (outcome != StartUp::Started) return outcome;
    game_ = std::move(game);
    keys_ = FrameKeys();
    return outcome;
}

StartUp Session::Start(Platform& platform, const DataFileReader& files, const HostOptions& options) {
    std::unique_ptr<Game> game;
    const StartUp outcome = BuildOnStage(
        platform, files,
        [&]() -> std::optional<PlayerStageData> {
            if (!options.stage) return std::nullopt;
            return LoadPlayerStage(*options.stage);
        },
        game);
    if (outcome != StartUp::Started) return outcome;
    FrameKeys keys;
    if (options.play) {
        const std::string name = DisplayName(*options.play);
        try {
            keys.Play(LoadMovie(*options.play), name);
        } catch (const DataFileError& e) { // it names the file and says why
            platform.ReportStartupError(std::string("cannot play the movie ") + e.what());
            return StartUp::Failed;
        } catch (const std::exception& e) { // MovieError: it names the line
            platform.ReportStartupError("cannot play the movie " + name + ": " + e.what());
            return StartUp::Failed;
        }
    }
    if (options.record) {
        try {
            keys.Record(std::make_unique<MovieRecorder>(*options.record, kRecordingHeader));
        } catch (const std::exception& e) {
            platform.ReportStartupError(std::string("cannot record to ") + e.what());
            return StartUp::Failed;
        }
    }
    game_ = std::move(game);
    keys_ = std::move(keys);
    return outcome;
}

void Session::Frame(Platform& platform) {
    game_->Update(keys_.Next(platform));
    if (const std::optional<std::uint64_t> run = game_->FinishedRun())
        platform.ShowRunTime(DescribeFinishedRun(*run, *game_->BestRun()));
    game_->Render();
    platform.Present(game_->BackBuffer());
}

void Session::Redraw(Platform& platform) { platform.Present(game_->BackBuffer()); }

std::string DescribeFinishedRun(std::uint64_t frames, std::uint64_t best) {
    return "goal in " + DescribeRunTime(frames) + ", best " + DescribeRunTime(best);
}

namespace {

// The window's icon from the hero's sheet that start-up has just read. The icon is only
// decoration: a sheet that cannot be read for it again leaves the window without one.
void SetHeroIcon(DesktopPlatform& platform, const DataFileReader& files) {
    try {
        const std::optional<DataFile> sheet = files(kHeroSheetFile);
        if (!sheet) return;
        const Icon icon = HeroIcon(DecodeBmp(sheet->bytes, sheet->label), kIconScale);
        if (!icon.empty()) platform.SetIcon(icon);
    } catch (const std::exception&) {
    }
}

} // namespace

int RunDesktop(DesktopPlatform& platform, const DataFileReader& files, const HostOptions& options) {
    Session session;
    switch (session.Start(platform, files, options)) {
    case StartUp::Started: break;
    case StartUp::Waiting: // a desktop's files are all there at once; one that is not counts as missing
        platform.ReportStartupError("the data files are not all there");
        return 1;
    case StartUp::Failed: return 1;
    }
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
            HostOptions next;
            next.stage = std::move(dropped);
            if (session.Start(platform, files, next) == StartUp::Started) {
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
