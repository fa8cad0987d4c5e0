#include "win32_platform.hpp"

#include <mmsystem.h>
#include <shellapi.h>

#include "game/view.hpp"
#include "replies.hpp"
#include "resource.h"
#include "utf16.hpp"

namespace kelvane {
namespace {

constexpr const wchar_t* kWindowClass = L"KelvaneMainWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr UINT kDpiChanged = 0x02E0; // WM_DPICHANGED, Windows 8.1 and later

} // namespace

Win32Platform::Win32Platform(HINSTANCE instance, PictureMode mode, bool fullscreen, const KeyBindings& keys)
    : desktop_(mode, keys), startFullscreen_(fullscreen) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_KELVANE));
    wc.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_KELVANE), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    if (RegisterClassExW(&wc) == 0) {
        windowError_ = SystemError("cannot register the game's window class");
        return;
    }

    // Hidden until start-up has finished; then sized for the DPI of the monitor it is on.
    const int width = kViewWidth * desktop_.mode().scale;
    const int height = kViewHeight * desktop_.mode().scale;
    hwnd_ = CreateWindowExW(0, kWindowClass, Widen(kWindowCaption).c_str(), kWindowStyle, kWindowX, kWindowY, width,
                            height, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) {
        windowError_ = SystemError("cannot make the game's window");
        return;
    }
    SetClientSize(width, height);
    DragAcceptFiles(hwnd_, TRUE); // a stage file dropped on the window is played
}

Win32Platform::~Win32Platform() {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

std::int64_t Win32Platform::QueryFrequency() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

std::int64_t Win32Platform::QueryCounter() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

void Win32Platform::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

namespace {
// The virtual key a key message is of. Windows names Shift and Ctrl alike on either side, and tells
// the side by the scan code (the right Shift's is 0x36) or the extended-key bit (the right Ctrl's):
// the keys a player binds are the sided ones.
WPARAM SidedKey(WPARAM key, LPARAM lParam) {
    constexpr LPARAM kRightShiftScan = 0x36;
    if (key == VK_SHIFT) return ((lParam >> 16) & 0xFF) == kRightShiftScan ? VK_RSHIFT : VK_LSHIFT;
    if (key == VK_CONTROL) return (lParam & (1 << 24)) != 0 ? VK_RCONTROL : VK_LCONTROL;
    return key;
}
} // namespace

// Every waiting message; the idle call follows once the queue is empty. Alt+Enter switches
// between fullscreen and the window (held down, it does not repeat); the pause and mute keys,
// pressed (not repeating), are noted. The key still goes on to the window's default handling like any key
// pressed with Alt, so that letting go of Alt is not taken for Alt pressed alone, which opens the
// window's menu and holds up the game.
bool Win32Platform::PumpEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitStatus_ = static_cast<int>(msg.wParam);
            return false;
        }
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_RETURN && (msg.lParam & (1 << 29)) != 0 &&
            (msg.lParam & (1 << 30)) == 0) {
            SetFullscreen(!desktop_.fullscreen());
        }
        if (msg.message == WM_KEYDOWN && (msg.lParam & (1 << 30)) == 0) { // pressed, not repeating
            const WPARAM pressed = SidedKey(msg.wParam, msg.lParam);
            if (pressed == desktop_.keys()[Action::Pause].virtualKey) {
                desktop_.NotePauseKey();
            } else if (pressed == desktop_.keys()[Action::Mute].virtualKey) {
                desktop_.NoteMuteKey();
            } else {
                desktop_.NoteKeyPress([pressed](const NamedKey& key) { return key.virtualKey == pressed; });
            }
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

// A key is down while GetKeyState gives a negative value.
Keys Win32Platform::PollKeys() {
    return desktop_.SampleKeys([](const NamedKey& key) { return GetKeyState(key.virtualKey) < 0; }, pads_.Poll());
}

// The picture at its place (top-left in the window, every pixel a scale x scale block; centred as
// large as it fits in fullscreen and with --fit), straight to the window; any other part of the
// client area in the window's background colour, or black in fullscreen and with --fit.
void Win32Platform::Present(const Bitmap& back) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const Placement placement = desktop_.Place(client.right, client.bottom);
    const PictureLayout& at = placement.at;
    const HDC dc = GetDC(hwnd_);
    if (dc == nullptr) return;

    const HBRUSH around =
        placement.onBlack ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : GetSysColorBrush(COLOR_BTNFACE);
    for (const AreaRect& side : BordersAround(at, client.right, client.bottom)) {
        const RECT rect{side.x, side.y, side.x + side.width, side.y + side.height};
        FillRect(dc, &rect, around);
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = back.width();
    info.bmiHeader.biHeight = -back.height(); // top-down rows, like the back buffer
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24; // blue, green, red; rows of 768 bytes need no padding
    info.bmiHeader.biCompression = BI_RGB;
    if (at.scale == 1) {
        SetDIBitsToDevice(dc, at.x, at.y, static_cast<DWORD>(back.width()), static_cast<DWORD>(back.height()), 0, 0, 0,
                          static_cast<UINT>(back.height()), back.data(), &info, DIB_RGB_COLORS);
    } else {
        // Whole-number enlargement: every source pixel an exact scale x scale block, no blending
        // of neighbours.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, at.x, at.y, at.width(), at.height(), 0, 0, back.width(), back.height(), back.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
    }
    ReleaseDC(hwnd_, dc);
}

void Win32Platform::ReportStartupError(const std::string& message) { ShowErrorBox(hwnd_, message); }

void Win32Platform::ReportUnplayableStage(const std::string& message) { ShowErrorBox(hwnd_, message); }

void Win32Platform::ReportNotice(const std::string& message) { WriteNotice(message); }

void Win32Platform::ShowRunTime(const std::string& text) {
    ReportNotice(text);
    SetTitle(desktop_.ShowRunTime(text));
}

bool Win32Platform::TakePauseRequest() { return desktop_.TakePauseRequest(); }

std::vector<MenuCommand> Win32Platform::TakeMenuCommands() {
    desktop_.NotePadMenuButtons(pads_.PollMenu());
    return desktop_.TakeMenuCommands();
}

void Win32Platform::ShowMenu(bool open) { desktop_.ShowMenu(open); }
bool Win32Platform::TakeMuteRequest() { return desktop_.TakeMuteRequest(); }

void Win32Platform::QueueSound(std::span<const std::int16_t, kFrameSamples> samples) { sound_.Queue(samples); }

void Win32Platform::ShowStage(const std::optional<std::string>& name) { SetTitle(desktop_.ShowStage(name)); }

void Win32Platform::ShowPaused(bool paused) { SetTitle(desktop_.ShowPaused(paused)); }

std::optional<std::filesystem::path> Win32Platform::TakeDroppedFile() { return desktop_.TakeDroppedFile(); }

bool Win32Platform::BeginFrames() {
    timeBeginPeriod(1);
    if (const std::string why = sound_.Open(); !why.empty())
        ReportNotice("no sound device (" + why + "): the game plays silently");
    if (startFullscreen_) {
        SetFullscreen(true);
        ShowWindow(hwnd_, SW_SHOW);
    } else {
        ShowWindow(hwnd_, SW_SHOWNORMAL);
    }
    return true;
}

void Win32Platform::EndFrames() {
    sound_.Close();
    timeEndPeriod(1);
}

LRESULT CALLBACK Win32Platform::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* platform = static_cast<Win32Platform*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        platform->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(platform));
    }
    auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (platform == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return platform->Handle(message, wParam, lParam);
}

LRESULT Win32Platform::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        // Only validate: the next frame redraws the picture.
        PAINTSTRUCT ps;
        BeginPaint(hwnd_, &ps);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        if (!desktop_.OnBlack()) break; // the class's background, the button face colour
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
        if (desktop_.fullscreen() && LOWORD(lParam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case kDpiChanged: {
        // Moved to a monitor of another DPI (or its scaling changed): the client area keeps its
        // size in device pixels, the frame is drawn for the new DPI, at the place Windows
        // suggests. Fullscreen covers the monitor again.
        if (desktop_.fullscreen()) {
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
            desktop_.NoteDroppedFile(std::filesystem::path(name));
        }
        DragFinish(drop);
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Sizes the window so that its client area is width x height device pixels, with the frame of the
// DPI of the monitor it is on; checked afterwards, as a frame may come out otherwise than computed
// (a caption wrapped by a theme, say).
void Win32Platform::SetClientSize(int width, int height) {
    const SIZE outer = dpi_.OuterSize(kWindowStyle, 0, width, height, dpi_.WindowDpi(hwnd_));
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (client.right != width || client.bottom != height) {
        SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx + width - client.right, outer.cy + height - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Win32Platform::CoverMonitor() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(hwnd_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void Win32Platform::SetStyle(DWORD style) { SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(style)); }

// Fullscreen is a window without a frame over the whole monitor it is on; the screen's mode does
// not change. Leaving it gives the window back its frame, place and size. The state changes
// first: the messages the switch sends (erasing the background, the mouse pointer) see the new one.
void Win32Platform::SetFullscreen(bool on) {
    if (on == desktop_.fullscreen() || hwnd_ == nullptr) return;
    if (on) {
        windowed_.length = sizeof(windowed_);
        GetWindowPlacement(hwnd_, &windowed_);
        if (windowed_.showCmd != SW_SHOWMAXIMIZED) windowed_.showCmd = SW_SHOWNORMAL;
        windowedStyle_ = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
        desktop_.SetFullscreen(true);
        SetStyle((windowedStyle_ & ~static_cast<DWORD>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
        CoverMonitor();
    } else {
        desktop_.SetFullscreen(false);
        SetStyle(windowedStyle_);
        SetWindowPlacement(hwnd_, &windowed_);
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Platform::SetTitle(const std::string& title) { SetWindowTextW(hwnd_, Widen(title).c_str()); }

} // namespace kelvane
