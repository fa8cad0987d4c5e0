// kelvane.exe: the game on Windows (Win32 and GDI) over the host loop. It reads its data files
// from its own directory.
//
// The executable declares itself aware of each monitor's DPI (kelvane.manifest), so Windows never
// stretches its window: one picture pixel is one device pixel, or an N x N block at --scale N,
// whatever the display's scaling.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "exe_path.hpp"
#include "host/command_line.hpp"
#include "host/session.hpp"
#include "kelvane_version.h"
#include "replies.hpp"
#include "utf16.hpp"
#include "win32_platform.hpp"

namespace {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return args;
    for (int i = 1; i < argc; ++i) args.push_back(kelvane::Narrow(argv[i]));
    LocalFree(argv);
    return args;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using namespace kelvane;
    CommandLine line = ReadCommandLine(Arguments(), KELVANE_VERSION);
    FindNamedStage(line, ShippedStagesDirectory());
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
