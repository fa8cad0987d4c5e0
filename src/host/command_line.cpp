/*
 * Turns the game's arguments into a CommandLine that either carries options to run with or a reply
 * and exit status to print instead. ReadCommandLine parses first; FindNamedStage then resolves
 * --stage against the shipped stages, and can still turn a line that was to run into a usage
 * error, so `run` has to be looked at after both. Mistakes travel as UsageError and are caught
 * here, where they become status 2 and a reply.
 */
#include "host/command_line.hpp"

#include "host/args.hpp"
#include "host/shipped_stages.hpp"

namespace kelvane {

std::string GameUsage(const KeyBindings& keys) {
    const auto key = [&](Action a) { return std::string(keys[a].name); };
    return "usage: kelvane [--stage FILE|NAME] [--scale N] [--fit] [--fullscreen] [--keys LIST]\n"
           "               [--mute] [--record FILE] [--play FILE]\n"
           "  --stage FILE    play the stage in FILE: a stage data file (.dat) or a Tiled map\n"
           "                  (.tmj, .json, .tmx); without it, the game's own stage\n"
           "  --stage NAME    play the stage of ours by that name, case aside (\"The Shaft\")\n"
           "  --scale N       show every pixel of the picture as an N x N block, N from 1 to 16\n"
           "                  (default 1: the 256 x 224 picture as it is)\n"
           "  --fit           the picture as large as it fits the window in whole steps, centred\n"
           "                  on black, whatever size the window is given\n"
           "  --fullscreen    start in fullscreen, the picture as large as it fits in whole steps;\n"
           "                  Alt+Enter switches between fullscreen and the window at any time\n"
           "  --keys LIST     your own keys, ACTION=KEY pairs split by commas, any of them:\n"
           "                  --keys left=a,right=d,down=s,jump=k,fire=j,pause=p,menu=q,mute=m\n"
           "                  (keys by name: A, 7, Space, Left Shift, F1, Keypad 5...)\n"
           "  --mute          start with the sound off (the mute key turns it on)\n"
           "  --record FILE   write the keys of every frame to FILE, a movie that kelvane-replay\n"
           "                  and --play play back\n"
           "  --play FILE     play the movie FILE at the normal pace, then hand over to the keyboard\n"
           "  --help          print this and exit\n"
           "  --version       print the version and exit\n"
           "Keys: " +
           key(Action::Left) + " and " + key(Action::Right) + " walk, " + key(Action::Jump) + " jumps, " +
           key(Action::Down) + "+" + key(Action::Jump) + " slides, " + key(Action::Fire) + " fires, " +
           key(Action::Pause) + " pauses and resumes, " + key(Action::Menu) + " shows the stages, " +
           key(Action::Mute) + " turns the sound off and on.\n";
}

namespace {

// Reads the arguments to the end before anything is decided, so help and version are only noted
// here. A mistake anywhere raises UsageError, even beside --help: "--help --scale=99" ends as a
// usage error. An option such as --scale given twice keeps its last value.
HostOptions ParseOptions(const std::vector<std::string>& args, bool& help, bool& version) {
    HostOptions o;
    ArgReader in(args);
    while (in.Next()) {
        const std::string_view arg = in.Arg();
        if (arg == "--scale") {
            // ParseWhole has already held the value to 1 through kMaxScale, so narrowing it to int
            // loses nothing.
            o.scale = static_cast<int>(ParseWhole(in.Value(), "scale", 1, kMaxScale));
        } else if (arg == "--fit") {
            // Flags call NoValue so that "--fit=no" is an error instead of quietly turning the
            // option on.
            in.NoValue();
            o.fit = true;
        } else if (arg == "--keys") {
            ReadKeyBindings(in.NonEmptyValue("a list of ACTION=KEY pairs"), o.keys);
        } else if (arg == "--mute") {
            in.NoValue();
            o.mute = true;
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
            // Comes after the known names, so only options none of them matched get here. A lone
            // "-" is not an option to IsOption and falls to the operand error below.
            in.Unknown();
        } else {
            throw UsageError("unexpected argument \"" + std::string(arg) + "\" (the game takes options only)");
        }
    }
    // Checked once all arguments are read, so the bindings are judged as they finally stand and
    // not halfway through.
    CheckKeyBindings(o.keys);
    return o;
}

// A usage error as the game replies with it: what is wrong, then the usage.
void ReplyUsageError(CommandLine& line, const UsageError& e) {
    line.run = false;
    line.exitStatus = 2;
    // Shows the default keys, because the player's bindings are lost when parsing throws.
    line.reply = "kelvane: " + std::string(e.what()) + "\n" + GameUsage();
}

} // namespace

void FindNamedStage(CommandLine& line, const std::filesystem::path& stagesFolder) {
    if (!line.run) return;
    // Stored even when no --stage was given, since the stage menu needs the folder either way.
    line.options.stagesFolder = stagesFolder;
    if (!line.options.stage) return;
    try {
        line.options.stage = FindStage(*line.options.stage, stagesFolder);
    } catch (const UsageError& e) {
        ReplyUsageError(line, e);
    }
}

CommandLine ReadCommandLine(const std::vector<std::string>& args, std::string_view version) {
    CommandLine line;
    bool help = false;
    bool wantsVersion = false;
    try {
        // When parsing throws, this assignment does not happen and the line keeps its default
        // options.
        line.options = ParseOptions(args, help, wantsVersion);
    } catch (const UsageError& e) {
        ReplyUsageError(line, e);
        return line;
    }
    // Help wins when both are asked for. It prints the keys in force, so a --keys after --help
    // still shows in the text. exitStatus stays 0 for both replies.
    if (help) {
        line.run = false;
        line.reply = GameUsage(line.options.keys);
    } else if (wantsVersion) {
        line.run = false;
        line.reply = "kelvane " + std::string(version) + "\n";
    }
    return line;
}

} // namespace kelvane
