#include "host/command_line.hpp"

#include "host/args.hpp"

namespace kelvane {

const char* const kGameUsage =
    "usage: kelvane [--stage FILE] [--scale N] [--fullscreen] [--record FILE] [--play FILE]\n"
    "  --stage FILE    play the stage in FILE: a stage data file (.dat) or a Tiled map\n"
    "                  (.tmj, .json, .tmx); without it, the game's own stage\n"
    "  --scale N       show every pixel of the picture as an N x N block, N from 1 to 16\n"
    "                  (default 1: the 256 x 224 picture as it is)\n"
    "  --fullscreen    start in fullscreen, the picture as large as it fits in whole steps;\n"
    "                  Alt+Enter switches between fullscreen and the window at any time\n"
    "  --record FILE   write the keys of every frame to FILE, a movie that kelvane-replay\n"
    "                  and --play play back\n"
    "  --play FILE     play the movie FILE at the normal pace, then hand over to the keyboard\n"
    "  --help          print this and exit\n"
    "  --version       print the version and exit\n"
    "Keys: Left and Right walk, Z jumps, Down+Z slides, X fires.\n";

namespace {

HostOptions ParseOptions(const std::vector<std::string>& args, bool& help, bool& version) {
    HostOptions o;
    ArgReader in(args);
    while (in.Next()) {
        const std::string_view arg = in.Arg();
        if (arg == "--scale") {
            o.scale = static_cast<int>(ParseWhole(in.Value(), "scale", 1, kMaxScale));
        } else if (arg == "--fullscreen") {
            in.NoValue();
            o.fullscreen = true;
        } else if (arg == "--record") {
            o.record = in.File();
        } else if (arg == "--play") {
            o.play = in.File();
        } else if (arg == "--stage") {
            o.stage = in.File();
        } else if (arg == "--help" || arg == "-h") {
            in.NoValue();
            help = true;
        } else if (arg == "--version") {
            in.NoValue();
            version = true;
        } else if (in.IsOption()) {
            in.Unknown();
        } else {
            throw UsageError("unexpected argument \"" + std::string(arg) + "\" (the game takes options only)");
        }
    }
    return o;
}

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args, std::string_view version) {
    CommandLine line;
    bool help = false;
    bool wantsVersion = false;
    try {
        line.options = ParseOptions(args, help, wantsVersion);
    } catch (const UsageError& e) {
        line.run = false;
        line.exitStatus = 2;
        line.reply = "kelvane: " + std::string(e.what()) + "\n" + kGameUsage;
        return line;
    }
    if (help) {
        line.run = false;
        line.reply = kGameUsage;
    } else if (wantsVersion) {
        line.run = false;
        line.reply = "kelvane " + std::string(version) + "\n";
    }
    return line;
}

} // namespace kelvane
