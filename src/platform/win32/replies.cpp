/*
 * Picks a place for each message: a standard stream, a console or a message box. ShowReply tries
 * them in that order and stops at the first that works, while ShowErrorBox takes the box unless
 * boxes are unwanted, and then writes through WriteNotice. SystemError words the last failed call
 * for its caller to show.
 */
#include "replies.hpp"

#include "host/desktop_window.hpp"
#include "utf16.hpp"

namespace kelvane {
namespace {

// Writes to the standard output or error stream when the process has one (started from a shell
// that redirects it, or under wine from a terminal); false when it has none.
bool WriteStd(DWORD which, const std::string& text) {
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN) return false;
    DWORD written = 0;
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

} // namespace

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
        // Detached whether or not the write worked; if it failed, the message box below still
        // shows the text.
        FreeConsole();
        if (shown) return;
    }
    const UINT icon = error ? static_cast<UINT>(MB_ICONERROR) : static_cast<UINT>(MB_ICONINFORMATION);
    MessageBoxW(nullptr, Widen(text).c_str(), Widen(kWindowCaption).c_str(), MB_OK | icon);
}

void ShowErrorBox(HWND owner, const std::string& message) {
    if (MessageBoxesWanted()) {
        MessageBoxW(owner, Widen(WrapForMessageBox(message)).c_str(), Widen(kWindowCaption).c_str(),
                    MB_OK | MB_ICONERROR);
        return;
    }
    WriteNotice(message);
}

void WriteNotice(const std::string& message) { WriteStd(STD_ERROR_HANDLE, "kelvane: " + message + "\n"); }

std::string SystemError(const char* what) {
    // Read before any other call, since a later one could replace the code.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = n > 0 && text != nullptr ? Narrow(text) : std::string();
    // The system allocated this buffer, so it is freed with LocalFree.
    if (text != nullptr) LocalFree(text);
    // The system's text usually ends in a full stop and a line break, which would split the
    // sentence built below. On an English system code 5 gives "what (Access is denied, error 5)".
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
        words.pop_back();
    return std::string(what) + " (" + (words.empty() ? "" : words + ", ") + "error " + std::to_string(code) + ")";
}

} // namespace kelvane
