#pragma once
// The game's command line: the player's options, shared by every desktop shell.
//
//   kelvane [--stage FILE|NAME] [--scale N] [--fit] [--fullscreen] [--keys LIST] [--mute]
//           [--record FILE] [--play FILE]
//   kelvane --help | --version
//
// Every option is opt-in: without any, the game is a window at scale 1 driven by the arrows, Z
// and X, that writes nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_names.hpp"

namespace kelvane {

// The largest --scale: 4096 x 3584 pixels, past any screen's size; fullscreen finds its own scale.
inline constexpr int kMaxScale = 16;

struct HostOptions {
    int scale = 1;                               // every picture pixel an N x N block of the window
    bool fit = false;                            // the picture as large as fits the window in whole steps, centred
    bool fullscreen = false;                     // start in fullscreen (Alt+Enter toggles it at any time)
    KeyBindings keys;                            // the key of each action (--keys); the game's own by default
    bool mute = false;                           // start with the sound off (the mute key turns it on)
    std::optional<std::filesystem::path> record; // write every frame's keys to this movie
    std::optional<std::filesystem::path> play;   // take the keys from this movie until it ends
    std::optional<std::filesystem::path> stage;  // play this stage file, a player's stage (or, before
                                                 // FindNamedStage, a stage of ours by its name)
    std::filesystem::path stagesFolder;          // the stages we ship, for the stage menu (none: no folder)
};

// The command line read: options to run with, or a reply to print instead of running.
struct CommandLine {
    HostOptions options;
    bool run = true;    // false: print `reply`, then exit with `exitStatus`; no window opens
    int exitStatus = 0; // 0 after --help and --version; 2 after a usage error
    std::string reply;  // the usage, "kelvane VERSION", or what is wrong followed by the usage
};

// `args` are the arguments after the program's name, as UTF-8; `version` is what --version names.
// Options take their value as the next argument or after '=' (--scale=2).
CommandLine ReadCommandLine(const std::vector<std::string>& args, std::string_view version);

// The usage that --help prints, its last lines the keys in force.
std::string GameUsage(const KeyBindings& keys = {});

// --stage's file, when it names none, is the stage of ours of that name in `stagesFolder`
// (FindStage, host/shipped_stages.hpp); when none has it, the command line becomes the usage
// error that lists them (status 2). Nothing changes for a line that does not run the game.
// It keeps the folder in the options, for the stage menu.
void FindNamedStage(CommandLine& line, const std::filesystem::path& stagesFolder);

} // namespace kelvane
