/*
 * Looks up two DPI calls in user32.dll once, at construction, and falls back on older system calls
 * where a pointer stayed null.
 */
#include "dpi.hpp"

namespace kelvane {

DpiFunctions::DpiFunctions() {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    getDpiForWindow_ =
        reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    adjustWindowRectExForDpi_ = reinterpret_cast<AdjustWindowRectExForDpiFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
}

UINT DpiFunctions::WindowDpi(HWND hwnd) const {
    if (getDpiForWindow_ != nullptr) {
        const UINT dpi = getDpiForWindow_(hwnd);
        if (dpi != 0) return dpi;
    }
    // Also reached when the window's DPI came back as 0, as for an invalid handle; 96 is the last
    // resort.
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

SIZE DpiFunctions::OuterSize(DWORD style, DWORD exStyle, int width, int height, UINT dpi) const {
    // A 256 x 224 client with 8-pixel borders and a 31-pixel top becomes (-8, -31, 264, 232), so
    // 272 x 263.
    RECT r{0, 0, width, height};
    if (adjustWindowRectExForDpi_ != nullptr) adjustWindowRectExForDpi_(&r, style, FALSE, exStyle, dpi);
    else AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

} // namespace kelvane
