/*
 * Brings the game up in a fixed order and then runs it frame by frame. RunHost loads the data,
 * then the movie, then opens the recording, and only after these lets the platform begin frames,
 * so a failure in any of them comes before BeginFrames. From then on the frame clock decides when
 * RunFrame is called, and each frame takes its keys from one FrameKeys object that lives as long
 * as the loop.
 */
#include "host.hpp"

#include <cstdio>
#include <exception>
#include <memory>

#include "error.hpp"
#include "file_io.hpp"

namespace kelvane {

void Platform::ReportNotice(const std::string& message) {
    std::fprintf(stderr, "kelvane: %s\n", message.c_str());
    std::fflush(stderr);
}

void FrameKeys::Play(Movie movie, std::string name) {
    movie_.emplace(std::move(movie));
    movieName_ = std::move(name);
}

void FrameKeys::Record(std::unique_ptr<MovieRecorder> recorder) { recorder_ = std::move(recorder); }

// Done is tested before Next, so the end of a movie is noticed on the call after its last frame.
// That call already returns polled keys, so no frame goes without input.
Keys FrameKeys::Next(Platform& platform) {
    Keys keys;
    if (movie_ && !movie_->Done()) {
        keys = movie_->Next();
    } else {
        if (movie_) {
            const std::uint64_t n = movie_->Played();
            platform.ReportNotice("the movie " + movieName_ + " has ended after " + std::to_string(n) +
                                  (n == 1 ? " frame" : " frames") + ": the keyboard has control now");
            // Dropping the player makes the notice appear once; later calls go straight to
            // PollKeys.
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
            // The notice above reads Frames() from the recorder, so the release comes last. With
            // the pointer null, later frames skip recording instead of failing again.
            recorder_.reset();
        }
    }
    return keys;
}

void RunFrame(Game& game, Platform& platform, FrameKeys& keys) {
    game.Update(keys.Next(platform));
    game.Render();
    platform.Present(game.BackBuffer());
}

// A fresh FrameKeys has neither movie nor recorder, so nothing carries over between calls.
void RunFrame(Game& game, Platform& platform) {
    FrameKeys keyboard;
    RunFrame(game, platform, keyboard);
}

int RunHost(Platform& platform, const std::function<GameData()>& load, const HostOptions& options) {
    std::unique_ptr<Game> game;
    FrameKeys keys;
    try {
        game = std::make_unique<Game>(load());
    } catch (const std::exception& e) {
        platform.ReportStartupError(e.what());
        return 1;
    }
    // The movie is read before the recorder is created, so when both options name one file its old
    // content is loaded first.
    if (options.play) {
        const std::string name = DisplayName(*options.play);
        try {
            keys.Play(LoadMovie(*options.play), name);
        } catch (const DataFileError& e) { // it names the file and says why
            platform.ReportStartupError(std::string("cannot play the movie ") + e.what());
            return 1;
        } catch (const std::exception& e) { // MovieError: it names the line
            platform.ReportStartupError("cannot play the movie " + name + ": " + e.what());
            return 1;
        }
    }
    if (options.record) {
        try {
            keys.Record(std::make_unique<MovieRecorder>(
                *options.record, "Kelvane movie recorded by the game: the keys of every frame, L R D Z X or . for none,\n"
                "*K for K frames alike. Play it with kelvane --play FILE or kelvane-replay FILE."));
        } catch (const std::exception& e) {
            platform.ReportStartupError(std::string("cannot record to ") + e.what());
            return 1;
        }
    }
    if (!platform.BeginFrames()) return 1;

    FrameClock clock;
    // Captures by reference, so game and keys must outlive the loop.
    const std::function<void()> renderFrame = [&] { RunFrame(*game, platform, keys); };
    while (platform.PumpEvents()) clock.Idle(platform, renderFrame);

    platform.EndFrames();
    return 0;
}

} // namespace kelvane
