// kelvane.exe: the game on Windows (Win32 and GDI) over the host loop. It reads its data files
// from its own directory.
//
// The executable declares itself aware of each monitor's DPI (kelvane.manifest), so Windows never
// stretches its window: one picture pixel is one device pixel, or an N x N block at --scale N,
// whatever the display's scaling.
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
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "exe_path.hpp"
#include "game/view.hpp"
#include "host/command_line.hpp"
#include "host/pad_keys.hpp"
#include "host/picture_layout.hpp"
#include "host/session.hpp"
#include "kelvane_version.h"
#include "resource.h"
#include "xinput_pads.hpp"

namespace {

using namespace kelvane;

constexpr const wchar_t* kWindowClass = L"KelvaneMainWindow";
constexpr const wchar_t* kCaption = L"Kelvane";
constexpr int kWindowX = 222;
constexpr int kWindowY = 124;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr UINT kDpiChanged = 0x02E0; // WM_DPICHANGED, Windows 8.1 and later

// A key is down while GetKeyState gives a negative value.
bool Down(int virtualKey) { return GetKeyState(virtualKey) < 0; }

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
    utf8.pop_back(); // the terminating zero
    return utf8;
}

// The arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return args;
    for (int i = 1; i < argc; ++i) args.push_back(Narrow(argv[i]));
    LocalFree(argv);
    return args;
}

// Writes to the standard output or error stream when the process has one (started from a shell
// that redirects it, or under wine from a terminal); false when it has none.
bool WriteStd(DWORD which, const std::string& text) {
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN) return false;
    DWORD written = 0;
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

// The reply to --help, --version or a usage error: on the standard stream when there is one, else
// in the console of the command prompt that started the game, else (started from Explorer, say)
// in a message box.
void ShowReply(const std::string& text, bool error) {
    if (WriteStd(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, text)) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        bool shown = false;
        if (console != INVALID_HANDLE_VALUE) {
            const std::wstring wide = Widen(text);
            DWORD written = 0;
            shown = WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
            CloseHandle(console);
        }
        FreeConsole();
        if (shown) return;
    }
    const UINT icon = error ? static_cast<UINT>(MB_ICONERROR) : static_cast<UINT>(MB_ICONINFORMATION);
    MessageBoxW(nullptr, Widen(text).c_str(), kCaption, MB_OK | icon);
}

// What the system says of its last failed call, as "what (the system's words, error N)".
std::string SystemError(const char* what) {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = n > 0 && text != nullptr ? Narrow(text) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                              words.back() == ' '))
        words.pop_back();
    return std::string(what) + " (" + (words.empty() ? "" : words + ", ") + "error " + std::to_string(code) + ")";
}

// The per-monitor DPI functions of Windows 10 (1607 and later), looked up at run time so that the
// game still starts on older systems. There, the system's metrics are the frame's (one DPI for
// every monitor) and AdjustWindowRectEx already uses them.
struct DpiFunctions {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    GetDpiForWindowFn getDpiForWindow = nullptr;
    AdjustWindowRectExForDpiFn adjustWindowRectExForDpi = nullptr;

    DpiFunctions() {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (user32 == nullptr) return;
        getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
        adjustWindowRectExForDpi = reinterpret_cast<AdjustWindowRectExForDpiFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
    }
    // The DPI the window is drawn at: its monitor's; the system's before Windows 10.
    UINT WindowDpi(HWND hwnd) const {
        if (getDpiForWindow != nullptr) {
            const UINT dpi = getDpiForWindow(hwnd);
            if (dpi != 0) return dpi;
        }
        const HDC screen = GetDC(nullptr);
        const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen != nullptr) ReleaseDC(nullptr, screen);
        return dpi > 0 ? static_cast<UINT>(dpi) : 96;
    }
    // The outer size of a window of this style whose client area is width x height device
    // pixels, with the frame drawn at `dpi`.
    SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height, UINT dpi) const {
        RECT r{0, 0, width, height};
        if (adjustWindowRectExForDpi != nullptr) adjustWindowRectExForDpi(&r, style, FALSE, exStyle, dpi);
        else AdjustWindowRectEx(&r, style, FALSE, exStyle);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
};

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The Windows platform: one window of the default sizeable kind, drawn with GDI, paced by the
// performance counter and Sleep with the 1 ms timer resolution.
class Win32Platform final : public DesktopPlatform {
public:
    Win32Platform(HINSTANCE instance, PictureMode mode, bool fullscreen, const KeyBindings& keys)
        : mode_{mode.scale < 1 ? 1 : mode.scale, mode.fit}, keys_(keys), title_(kCaption),
          startFullscreen_(fullscreen) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_KELVANE));
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_KELVANE), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                   LR_DEFAULTCOLOR));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kWindowClass;
        if (RegisterClassExW(&wc) == 0) {
            windowError_ = SystemError("cannot register the game's window class");
            return;
        }

        // Hidden until start-up has finished; then sized for the DPI of the monitor it is on.
        hwnd_ = CreateWindowExW(0, kWindowClass, kCaption, kWindowStyle, kWindowX, kWindowY,
                                kViewWidth * mode_.scale, kViewHeight * mode_.scale, nullptr, nullptr, instance, this);
        if (hwnd_ == nullptr) {
            windowError_ = SystemError("cannot make the game's window");
            return;
        }
        SetClientSize(kViewWidth * mode_.scale, kViewHeight * mode_.scale);
        DragAcceptFiles(hwnd_, TRUE); // a stage file dropped on the window is played
    }
    ~Win32Platform() override {
        if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    bool HasWindow() const { return hwnd_ != nullptr; }
    // Why there is no window, when there is none.
    const std::string& WindowError() const { return windowError_; }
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

    // Every waiting message; the idle call follows once the queue is empty. Alt+Enter switches
    // between fullscreen and the window (held down, it does not repeat); the pause key, pressed
    // (not repeating), is noted. The key still goes on to
    // the window's default handling like any key pressed with Alt, so that letting go of Alt is
    // not taken for Alt pressed alone, which opens the window's menu and holds up the game.
    bool PumpEvents() override {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitStatus_ = static_cast<int>(msg.wParam);
                return false;
            }
            if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_RETURN && (msg.lParam & (1 << 29)) != 0 &&
                (msg.lParam & (1 << 30)) == 0) {
                SetFullscreen(!fullscreen_);
            }
            if (msg.message == WM_KEYDOWN && msg.wParam == keys_[Action::Pause].virtualKey &&
                (msg.lParam & (1 << 30)) == 0) {
                pauseRequested_ = true;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }

    Keys PollKeys() override {
        Keys keys;
        keys.Left = Down(keys_[Action::Left].virtualKey);
        keys.Right = Down(keys_[Action::Right].virtualKey);
        keys.Down = Down(keys_[Action::Down].virtualKey);
        keys.Z = Down(keys_[Action::Jump].virtualKey);
        keys.X = Down(keys_[Action::Fire].virtualKey);
        return HeldByEither(keys, pads_.Poll());
    }

    // The picture at its place (top-left in the window, every pixel a scale x scale block;
    // centred as large as it fits in fullscreen and with --fit), straight to the window; any
    // other part of the client area in the window's background colour, or black in fullscreen
    // and with --fit.
    void Present(const Bitmap& back) override {
        RECT client{};
        GetClientRect(hwnd_, &client);
        const Placement placement = PlacePicture(mode_, fullscreen_, client.right, client.bottom);
        const PictureLayout& at = placement.at;
        const HDC dc = GetDC(hwnd_);
        if (dc == nullptr) return;

        const HBRUSH around = placement.onBlack ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                                                : GetSysColorBrush(COLOR_BTNFACE);
        const int right = at.x + at.width();
        const int bottom = at.y + at.height();
        const RECT sides[] = {
            {0, 0, client.right, at.y},                 // above
            {0, bottom, client.right, client.bottom},   // below
            {0, at.y, at.x, bottom},                    // left
            {right, at.y, client.right, bottom},        // right
        };
        for (const RECT& side : sides) {
            if (side.right > side.left && side.bottom > side.top) FillRect(dc, &side, around);
        }

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = back.width();
        info.bmiHeader.biHeight = -back.height(); // top-down rows, like the back buffer
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;           // blue, green, red; rows of 768 bytes need no padding
        info.bmiHeader.biCompression = BI_RGB;
        if (at.scale == 1) {
            SetDIBitsToDevice(dc, at.x, at.y, static_cast<DWORD>(back.width()), static_cast<DWORD>(back.height()), 0,
                              0, 0, static_cast<UINT>(back.height()), back.data(), &info, DIB_RGB_COLORS);
        } else {
            // Whole-number enlargement: every source pixel an exact scale x scale block, no
            // blending of neighbours.
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, at.x, at.y, at.width(), at.height(), 0, 0, back.width(), back.height(), back.data(),
                          &info, DIB_RGB_COLORS, SRCCOPY);
        }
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
        WriteStd(STD_ERROR_HANDLE, "kelvane: " + message + "\n");
    }

    // The same, and the game goes on.
    void ReportUnplayableStage(const std::string& message) override { ReportStartupError(message); }

    // On the standard error stream, when the process has one.
    void ReportNotice(const std::string& message) override { WriteStd(STD_ERROR_HANDLE, "kelvane: " + message + "\n"); }

    // As a notice and in the window's title.
    void ShowRunTime(const std::string& text) override {
        ReportNotice(text);
        title_ = std::wstring(kCaption) + L" - " + Widen(text);
        SetWindowTextW(hwnd_, title_.c_str());
    }

    bool TakePauseRequest() override { return std::exchange(pauseRequested_, false); }
    void ShowPaused(bool paused) override {
        SetWindowTextW(hwnd_, paused ? (std::wstring(kCaption) + L" - Paused").c_str() : title_.c_str());
    }

    std::optional<std::filesystem::path> TakeDroppedFile() override { return std::exchange(dropped_, std::nullopt); }

    bool BeginFrames() override {
        timeBeginPeriod(1);
        if (startFullscreen_) {
            SetFullscreen(true);
            ShowWindow(hwnd_, SW_SHOW);
        } else {
            ShowWindow(hwnd_, SW_SHOWNORMAL);
        }
        return true;
    }
    void EndFrames() override { timeEndPeriod(1); }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_PAINT: {
            // Only validate: the next frame redraws the picture.
            PAINTSTRUCT ps;
            BeginPaint(hwnd_, &ps);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            if (!fullscreen_ && !mode_.fit) break; // the class's background, the button face colour
            {
                RECT client{};
                GetClientRect(hwnd_, &client);
                FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            }
            return 1;
        case WM_SYSCHAR:
            // Alt+Enter is no menu's shortcut: no beep.
            if (wParam == VK_RETURN) return 0;
            break;
        case WM_SETCURSOR:
            // No mouse pointer over the picture in fullscreen.
            if (fullscreen_ && LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case kDpiChanged: {
            // Moved to a monitor of another DPI (or its scaling changed): the client area keeps
            // its size in device pixels, the frame is drawn for the new DPI, at the place Windows
            // suggests. Fullscreen covers the monitor again.
            if (fullscreen_) {
                CoverMonitor();
                return 0;
            }
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            RECT client{};
            GetClientRect(hwnd_, &client);
            const SIZE outer = dpi_.OuterSize(static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)),
                                              static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)), client.right,
                                              client.bottom, HIWORD(wParam));
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
            if (length > 0) {
                std::wstring name(length + 1, L'\0');
                DragQueryFileW(drop, 0, name.data(), length + 1);
                name.resize(length);
                dropped_ = std::filesystem::path(name);
            }
            DragFinish(drop);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }

    void Attach(HWND hwnd) { hwnd_ = hwnd; }

private:
    // Sizes the window so that its client area is width x height device pixels, with the frame
    // of the DPI of the monitor it is on; checked afterwards, as a frame may come out otherwise
    // than computed (a caption wrapped by a theme, say).
    void SetClientSize(int width, int height) {
        const SIZE outer = dpi_.OuterSize(kWindowStyle, 0, width, height, dpi_.WindowDpi(hwnd_));
        SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{};
        GetClientRect(hwnd_, &client);
        if (client.right != width || client.bottom != height) {
            SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx + width - client.right, outer.cy + height - client.bottom,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    void CoverMonitor() {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(hwnd_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }

    void SetStyle(DWORD style) { SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(style)); }

    // Fullscreen is a window without a frame over the whole monitor it is on; the screen's mode
    // does not change. Leaving it gives the window back its frame, place and size.
    void SetFullscreen(bool on) {
        if (on == fullscreen_ || hwnd_ == nullptr) return;
        if (on) {
            windowed_.length = sizeof(windowed_);
            GetWindowPlacement(hwnd_, &windowed_);
            if (windowed_.showCmd != SW_SHOWMAXIMIZED) windowed_.showCmd = SW_SHOWNORMAL;
            windowedStyle_ = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
            fullscreen_ = true;
            SetStyle((windowedStyle_ & ~static_cast<DWORD>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
            CoverMonitor();
        } else {
            fullscreen_ = false;
            SetStyle(windowedStyle_);
            SetWindowPlacement(hwnd_, &windowed_);
            SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        }
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    HWND hwnd_ = nullptr;
    std::string windowError_;
    int quitStatus_ = 0;
    std::optional<std::filesystem::path> dropped_; // the last file dropped on the window
    PictureMode mode_;
    KeyBindings keys_;
    std::wstring title_; // the window's title when the game is not paused
    bool pauseRequested_ = false;
    bool startFullscreen_ = false;
    bool fullscreen_ = false;
    WINDOWPLACEMENT windowed_{};
    DWORD windowedStyle_ = 0;
    DpiFunctions dpi_;
    XInputPads pads_; // game controllers, read with the keyboard
};

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* platform = static_cast<Win32Platform*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        platform->Attach(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(platform));
    }
    auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (platform == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return platform->Handle(message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const CommandLine line = ReadCommandLine(Arguments(), KELVANE_VERSION);
    if (!line.run) {
        ShowReply(line.reply, line.exitStatus != 0);
        return line.exitStatus;
    }
    Win32Platform platform(instance, PictureMode{line.options.scale, line.options.fit}, line.options.fullscreen,
                           line.options.keys);
    if (!platform.HasWindow()) {
        platform.ReportStartupError(platform.WindowError());
        return 1;
    }
    const int status = RunDesktop(platform, FilesNextToExecutable(), line.options);
    return status != 0 ? status : platform.QuitStatus();
}
