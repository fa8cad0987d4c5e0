// kelvane: the game on Linux. It reads its data files from its own directory.
#include <cstdio>
#include <string>
#include <vector>

#include "exe_path.hpp"
#include "host/command_line.hpp"
#include "host/session.hpp"
#include "kelvane_version.h"
#include "sdl_platform.hpp"

int main(int argc, char** argv) {
    // Drops the program's name; with argc 0 nothing is skipped, so the range stays empty instead
    // of starting past its end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    kelvane::CommandLine line = kelvane::ReadCommandLine(args, KELVANE_VERSION);
    kelvane::FindNamedStage(line, kelvane::ShippedStagesDirectory());
    if (!line.run) {
        std::fputs(line.reply.c_str(), line.exitStatus == 0 ? stdout : stderr);
        return line.exitStatus;
    }
    // Built only after the early return, so a command line that just gets a reply starts no SDL
    // video and opens no window.
    kelvane::SdlPlatform platform(kelvane::PictureMode{line.options.scale, line.options.fit}, line.options.fullscreen,
                                  line.options.keys);
    return kelvane::RunDesktop(platform, kelvane::FilesNextToExecutable(), line.options);
}
