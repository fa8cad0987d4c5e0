/*
 * Turns the command line into options, or into a reply that ends the program. ReadCommandLine
 * calls ParseOptions, which walks the arguments once and throws UsageError at the first one it
 * can't accept; that type stays inside this file and becomes a message with the usage text and
 * exit status 2.
 */
#include "host_options.hpp"

#include <charconv>

#include "file_io.hpp"

namespace kelvane {

// The scale range is written out here as plain text, while ParseScale takes its upper bound from
// kMaxScale; the two have to change together.
const char* const kGameUsage =
    "usage: kelvane [--scale N] [--fullscreen] [--record FILE] [--play FILE]\n"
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

struct UsageError {
    std::string what;
};

int ParseScale(std::string_view text) {
    int n = 0;
    // from_chars skips no spaces and accepts no plus sign. For "3x" it yields 3 but stops at the
    // x, so the end test rejects it; a number too large for int comes back as an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxScale)
        throw UsageError{"bad scale \"" + std::string(text) + "\" (expected a whole number from 1 to " +
                         std::to_string(kMaxScale) + ")"};
    return n;
}

// A repeated option overwrites the earlier value, so the last one wins. The views point into args,
// which must stay unchanged during the walk.
HostOptions ParseOptions(const std::vector<std::string>& args, bool& help, bool& version) {
    HostOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool inlineValue = false;
        if (arg.starts_with("--")) {
            // Only the first = splits: "--play=a=b" gives the option --play and the value "a=b".
            // Single-dash arguments are not split, so "-h=1" is an unknown option.
            const std::size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
        }
        const auto next = [&]() -> std::string_view {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) throw UsageError{std::string(arg) + " needs a value"};
            // Advancing i consumes the next argument whatever it looks like: "--play --record"
            // plays a file named --record.
            return args[++i];
        };
        const auto file = [&]() {
            const std::string_view name = next();
            // Catches "--play=" as well as an empty argument after the option.
            if (name.empty()) throw UsageError{std::string(arg) + " needs a file"};
            return PathFromUtf8(name);
        };
        const auto noValue = [&] {
            if (inlineValue) throw UsageError{std::string(arg) + " takes no value"};
        };
        if (arg == "--scale") {
            o.scale = ParseScale(next());
        } else if (arg == "--fullscreen") {
            noValue();
            o.fullscreen = true;
        } else if (arg == "--record") {
            o.record = file();
        } else if (arg == "--play") {
            o.play = file();
        } else if (arg == "--help" || arg == "-h") {
            noValue();
            help = true;
        } else if (arg == "--version") {
            noValue();
            version = true;
        } else if (arg.starts_with("-")) {
            throw UsageError{"unknown option " + std::string(args[i])};
        } else {
            throw UsageError{"unexpected argument \"" + std::string(arg) + "\" (the game takes options only)"};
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
        // The throw came before the assignment, so line.options still holds its defaults.
        line.run = false;
        line.exitStatus = 2;
        line.reply = "kelvane: " + e.what + "\n" + kGameUsage;
        return line;
    }
    // Help wins when both were asked for. An error anywhere on the line beats either, since
    // parsing goes on after --help.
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
