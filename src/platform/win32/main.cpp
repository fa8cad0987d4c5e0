// kelvane.exe: the game's Windows shell (Win32 and GDI). It takes no command line and reads its
// data files from its own directory.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "exe_path.hpp"
#include "file_io.hpp"
#include "frame_clock.hpp"
#include "game.hpp"
#include "keys.hpp"
#include "stage.hpp"

namespace {

using namespace kelvane;

constexpr const wchar_t* kWindowClass = L"KelvaneMainWindow";
constexpr const wchar_t* kCaption = L"Kelvane";
constexpr int kWindowX = 222;
constexpr int kWindowY = 124;

// The performance counter and Sleep; the 1 ms timer resolution is requested at start-up.
class Win32Clock final : public ClockPlatform {
public:
    std::int64_t QueryFrequency() override {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }
    std::int64_t QueryCounter() override {
        LARGE_INTEGER c{};
        QueryPerformanceCounter(&c);
        return c.QuadPart;
    }
    void Sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

// Polled once per frame: a key is down while GetKeyState gives a negative value.
bool Down(int virtualKey) { return GetKeyState(virtualKey) < 0; }

Keys PollKeys() {
    Keys keys;
    keys.Left = Down(VK_LEFT);
    keys.Right = Down(VK_RIGHT);
    keys.Down = Down(VK_DOWN);
    keys.Z = Down('Z');
    keys.X = Down('X');
    return keys;
}

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// A start-up error is shown in a message box. With KELVANE_NO_MESSAGE_BOX set to a non-empty
// value other than 0 it goes to the standard error stream instead, for unattended runs such as
// the tests, where nobody would click the box away.
void ReportStartupError(HWND owner, const std::string& message) {
    wchar_t quiet[8] = {};
    const DWORD n = GetEnvironmentVariableW(L"KELVANE_NO_MESSAGE_BOX", quiet, 8);
    // Unset or empty (n == 0) or "0": the box. A longer value (n >= 8) does not fit and counts.
    const bool quietRun = n > 0 && !(n == 1 && quiet[0] == L'0');
    if (!quietRun) {
        MessageBoxW(owner, Widen(message).c_str(), kCaption, MB_OK | MB_ICONERROR);
        return;
    }
    const std::string line = "kelvane: " + message + "\n";
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        // Only validate: the next frame redraws the picture.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Copies the back buffer unscaled to the client area's top-left corner.
void Present(HWND hwnd, const Bitmap& back) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = back.width();
    info.bmiHeader.biHeight = -back.height(); // top-down rows, like the back buffer
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;           // blue, green, red; rows of 768 bytes need no padding
    info.bmiHeader.biCompression = BI_RGB;
    const HDC dc = GetDC(hwnd);
    if (dc == nullptr) return;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(back.width()), static_cast<DWORD>(back.height()), 0, 0, 0,
                      static_cast<UINT>(back.height()), back.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(hwnd, dc);
}

int Run(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    if (RegisterClassExW(&wc) == 0) return 1;

    // The outer size that gives a client area of exactly the view's size.
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, kViewWidth, kViewHeight};
    AdjustWindowRect(&frame, style, FALSE);
    const HWND hwnd = CreateWindowExW(0, kWindowClass, kCaption, style, kWindowX, kWindowY, frame.right - frame.left,
                                      frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) return 1;

    // Start-up, while the window is still hidden.
    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>(DataDirectory());
    } catch (const std::exception& e) {
        ReportStartupError(hwnd, e.what());
        DestroyWindow(hwnd);
        return 1;
    }
    timeBeginPeriod(1);
    ShowWindow(hwnd, SW_SHOWNORMAL);

    Win32Clock platform;
    FrameClock clock;
    const std::function<void()> renderFrame = [&] {
        game->StepFrame(PollKeys());
        Present(hwnd, game->BackBuffer());
    };
    int status = 0;
    bool done = false;
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                status = static_cast<int>(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            // The queue is empty: the idle call.
            clock.Idle(platform, renderFrame, done);
        }
    }

    // Shutdown in reverse order of start-up.
    timeEndPeriod(1);
    game.reset();
    return status;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return Run(instance); }
