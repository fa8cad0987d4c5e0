#pragma once
// The per-monitor DPI functions of Windows 10 (1607 and later), looked up at run time so that the
// game still starts on older systems. There, the system's metrics are the frame's (one DPI for
// every monitor) and AdjustWindowRectEx already uses them.
#include <windows.h>

namespace kelvane {

class DpiFunctions {
public:
    DpiFunctions();
    // The DPI the window is drawn at: its monitor's; the system's before Windows 10.
    UINT WindowDpi(HWND hwnd) const;
    // The outer size of a window of this style whose client area is width x height device
    // pixels, with the frame drawn at `dpi`.
    SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height, UINT dpi) const;

private:
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    GetDpiForWindowFn getDpiForWindow_ = nullptr;
    AdjustWindowRectExForDpiFn adjustWindowRectExForDpi_ = nullptr;
};

} // namespace kelvane
