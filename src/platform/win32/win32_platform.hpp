#pragma once
// The Windows platform: one window of the default sizeable kind, drawn with GDI, paced by the
// performance counter and Sleep with the 1 ms timer resolution.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dpi.hpp"
#include "gfx/bitmap.hpp"
#include "host/desktop_window.hpp"
#include "host/key_names.hpp"
#include "host/picture_layout.hpp"
#include "host/platform.hpp"
#include "waveout_sound.hpp"
#include "xinput_pads.hpp"

namespace kelvane {

class Win32Platform final : public DesktopPlatform {
public:
    // Opens the window, hidden until start-up has finished: at (222, 124) with a client area of
    // 256 x 224 times the mode's scale in device pixels, or fullscreen once shown; the picture in
    // it as the mode says, the actions on `keys`. Without a window, WindowError says why.
    Win32Platform(HINSTANCE instance, PictureMode mode, bool fullscreen, const KeyBindings& keys);
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    bool HasWindow() const { return hwnd_ != nullptr; }
    // Why there is no window, when there is none.
    const std::string& WindowError() const { return windowError_; }
    // The status the window's quit message carries, once PumpEvents has said to quit.
    int QuitStatus() const { return quitStatus_; }

    std::int64_t QueryFrequency() override;
    std::int64_t QueryCounter() override;
    void Sleep(std::uint32_t milliseconds) override;
    // Alt+Enter switches between fullscreen and the window here; the pause and mute keys are noted.
    bool PumpEvents() override;
    // The keyboard's keys and the game controllers' together.
    Keys PollKeys() override;
    void Present(const Bitmap& backBuffer) override;
    // A message box (see ShowErrorBox in replies.hpp).
    void ReportStartupError(const std::string& message) override;
    // The same box, and the game goes on.
    void ReportUnplayableStage(const std::string& message) override;
    // On the standard error stream, when the process has one.
    void ReportNotice(const std::string& message) override;
    // As a notice and in the window's title.
    void ShowRunTime(const std::string& text) override;
    void ShowStage(const std::optional<std::string>& name) override;
    bool TakePauseRequest() override;
    bool TakeMuteRequest() override;
    void ShowPaused(bool paused) override;
    std::vector<MenuCommand> TakeMenuCommands() override;
    void ShowMenu(bool open) override;
    // Onto waveOut's queue (WaveOutSound); nothing without a sound device.
    void QueueSound(std::span<const std::int16_t, kFrameSamples> samples) override;
    std::optional<std::filesystem::path> TakeDroppedFile() override;
    bool BeginFrames() override;
    void EndFrames() override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void SetClientSize(int width, int height);
    void CoverMonitor();
    void SetStyle(DWORD style);
    void SetFullscreen(bool on);
    void SetTitle(const std::string& title);

    HWND hwnd_ = nullptr;
    std::string windowError_;
    int quitStatus_ = 0;
    DesktopWindow desktop_; // the mode, keys, fullscreen, title and latches any desktop window has
    bool startFullscreen_ = false;
    WINDOWPLACEMENT windowed_{}; // where the window was before fullscreen
    DWORD windowedStyle_ = 0;
    DpiFunctions dpi_;
    XInputPads pads_; // game controllers, read with the keyboard
    WaveOutSound sound_;
};

} // namespace kelvane
