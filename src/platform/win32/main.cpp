// kelvane.exe: the game on Windows (Win32 and GDI) over the host loop. It reads its data files
// from its own directory.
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

#include "data_files.hpp"
#include "exe_path.hpp"
#include "host.hpp"
#include "stage.hpp"

namespace {

using namespace kelvane;

constexpr const wchar_t* kWindowClass = L"KelvaneMainWindow";
constexpr const wchar_t* kCaption = L"Kelvane";
constexpr int kWindowX = 222;
constexpr int kWindowY = 124;

// A key is down while GetKeyState gives a negative value.
bool Down(int virtualKey) { return GetKeyState(virtualKey) < 0; }

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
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

// The Windows platform: one window of the default sizeable kind, drawn with GDI, paced by the
// performance counter and Sleep with the 1 ms timer resolution.
class Win32Platform final : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kWindowClass;
        if (RegisterClassExW(&wc) == 0) return;

        // The outer size that gives a client area of exactly the view's size; hidden until
        // start-up has finished.
        const DWORD style = WS_OVERLAPPEDWINDOW;
        RECT frame{0, 0, kViewWidth, kViewHeight};
        AdjustWindowRect(&frame, style, FALSE);
        hwnd_ = CreateWindowExW(0, kWindowClass, kCaption, style, kWindowX, kWindowY, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    }
    ~Win32Platform() override {
        if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    bool HasWindow() const { return hwnd_ != nullptr; }
    int QuitStatus() const { return quitStatus_; }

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

    // Every waiting message; the idle call follows once the queue is empty.
    bool PumpEvents() override {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitStatus_ = static_cast<int>(msg.wParam);
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }

    Keys PollKeys() override {
        Keys keys;
        keys.Left = Down(VK_LEFT);
        keys.Right = Down(VK_RIGHT);
        keys.Down = Down(VK_DOWN);
        keys.Z = Down('Z');
        keys.X = Down('X');
        return keys;
    }

    // Copies the back buffer unscaled to the client area's top-left corner.
    void Present(const Bitmap& back) override {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = back.width();
        info.bmiHeader.biHeight = -back.height(); // top-down rows, like the back buffer
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;           // blue, green, red; rows of 768 bytes need no padding
        info.bmiHeader.biCompression = BI_RGB;
        const HDC dc = GetDC(hwnd_);
        if (dc == nullptr) return;
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(back.width()), static_cast<DWORD>(back.height()), 0, 0, 0,
                          static_cast<UINT>(back.height()), back.data(), &info, DIB_RGB_COLORS);
        ReleaseDC(hwnd_, dc);
    }

    // A message box. With KELVANE_NO_MESSAGE_BOX set to a non-empty value other than 0 the error
    // goes to the standard error stream instead, for unattended runs such as the tests, where
    // nobody would click the box away.
    void ReportStartupError(const std::string& message) override {
        wchar_t quiet[8] = {};
        const DWORD n = GetEnvironmentVariableW(L"KELVANE_NO_MESSAGE_BOX", quiet, 8);
        // Unset or empty (n == 0) or "0": the box. A longer value (n >= 8) does not fit and counts.
        const bool quietRun = n > 0 && !(n == 1 && quiet[0] == L'0');
        if (!quietRun) {
            MessageBoxW(hwnd_, Widen(message).c_str(), kCaption, MB_OK | MB_ICONERROR);
            return;
        }
        const std::string line = "kelvane: " + message + "\n";
        const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
        DWORD written = 0;
        if (err != nullptr && err != INVALID_HANDLE_VALUE) {
            WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        }
    }

    bool BeginFrames() override {
        timeBeginPeriod(1);
        ShowWindow(hwnd_, SW_SHOWNORMAL);
        return true;
    }
    void EndFrames() override { timeEndPeriod(1); }

private:
    HWND hwnd_ = nullptr;
    int quitStatus_ = 0;
};

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    Win32Platform platform(instance);
    if (!platform.HasWindow()) return 1;
    const int status = RunHost(platform, [] { return LoadGameData(DataDirectory()); });
    return status != 0 ? status : platform.QuitStatus();
}
