#pragma once
// The Linux platform: one SDL2 window showing the game.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/bitmap.hpp"
#include "host/desktop_window.hpp"
#include "host/key_names.hpp"
#include "host/picture_layout.hpp"
#include "host/platform.hpp"
#include "host/sound_queue.hpp"
#include "sdl_pads.hpp"

struct SDL_Window;
struct SDL_Surface;

namespace kelvane {

class SdlPlatform final : public DesktopPlatform {
public:
    // Starts SDL's video and opens the window, hidden until start-up has finished: at (222, 124)
    // with a client area of 256 x 224 times the mode's scale, or fullscreen; the picture in it as
    // the mode says, the actions on `keys`. Without a display nothing fails here: a start-up error
    // still reaches stderr, and BeginFrames says that there is no display. The sound device opens
    // with BeginFrames; without one the game plays silently, and says so in one line.
    explicit SdlPlatform(PictureMode mode = {}, bool fullscreen = false, const KeyBindings& keys = {});
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    std::int64_t QueryFrequency() override;
    std::int64_t QueryCounter() override;
    void Sleep(std::uint32_t milliseconds) override;
    // Alt+Enter switches between fullscreen and the window here; the pause key is noted; pads come
    // and go.
    bool PumpEvents() override;
    // The keyboard's keys and the game controllers' together.
    Keys PollKeys() override;
    void Present(const Bitmap& backBuffer) override;
    void ReportStartupError(const std::string& message) override;
    // The same, and the game goes on.
    void ReportUnplayableStage(const std::string& message) override;
    // On the standard error stream and in the window's title.
    void ShowRunTime(const std::string& text) override;
    void ShowStage(const std::optional<std::string>& name) override;
    bool BeginFrames() override;
    std::optional<std::filesystem::path> TakeDroppedFile() override;
    bool TakePauseRequest() override;
    bool TakeMuteRequest() override;
    void ShowPaused(bool paused) override;
    std::vector<MenuCommand> TakeMenuCommands() override;
    void ShowMenu(bool open) override;
    // Onto the sound device's queue, kept short (SoundQueue); nothing without a device.
    void QueueSound(std::span<const std::int16_t, kFrameSamples> samples) override;
    void EndFrames() override;
    void SetIcon(const Icon& icon) override;

private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const noexcept;
    };
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const noexcept;
    };
    using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
    // An SDL surface over a bitmap's pixels, made anew when the bitmap's storage has changed.
    static SDL_Surface* Wrap(const Bitmap& bitmap, SurfacePtr& surface, const std::uint8_t*& wrapped);
    void SetFullscreen(bool on);
    void OpenSound();

    bool videoOk_ = false;
    DesktopWindow desktop_; // the mode, keys, fullscreen, title and latches any desktop window has
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    SurfacePtr picture_; // wraps the back buffer's pixels
    const std::uint8_t* pictureData_ = nullptr;
    Bitmap scaled_; // the picture enlarged, when it is
    SurfacePtr scaledSurface_;
    const std::uint8_t* scaledData_ = nullptr;
    std::optional<SdlPads> pads_; // closed before SDL stops
    std::uint32_t sound_ = 0;     // the sound device; 0 without one
    SoundQueue soundQueue_;
};

} // namespace kelvane
