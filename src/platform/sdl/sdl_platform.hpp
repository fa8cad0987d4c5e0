#pragma once
// The Linux platform: one SDL2 window showing the game.
#include <cstdint>
#include <memory>
#include <string>

#include "host.hpp"

struct SDL_Window;
struct SDL_Surface;

namespace kelvane {

class SdlPlatform final : public Platform {
public:
    // Starts SDL's video and opens the window, hidden until start-up has finished. Without a
    // display nothing fails here: a start-up error still reaches stderr, and BeginFrames says
    // that there is no display.
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    std::int64_t QueryFrequency() override;
    std::int64_t QueryCounter() override;
    void Sleep(std::uint32_t milliseconds) override;
    bool PumpEvents() override;
    Keys PollKeys() override;
    void Present(const Bitmap& backBuffer) override;
    void ReportStartupError(const std::string& message) override;
    bool BeginFrames() override;

private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const noexcept;
    };
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const noexcept;
    };
    bool videoOk_ = false;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> picture_; // wraps the back buffer's pixels
    const std::uint8_t* pictureData_ = nullptr;
};

} // namespace kelvane
