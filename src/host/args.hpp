#pragma once
// The one argument reader of the programs' command lines (kelvane, kelvane-replay,
// kelvane-assets). Options are "--name VALUE" or "--name=VALUE", flags "--name"; "-" alone and
// anything not starting with '-' is an operand. Every mistake raises UsageError, worded for the
// player; the program then prints it with its usage and exits with status 2.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ArgReader {
public:
    // The arguments after the program's name, as UTF-8.
    explicit ArgReader(std::vector<std::string> args) : args_(std::move(args)) {}

    // Moves to the next argument; false once every one has been read.
    bool Next();
    // The current argument: an option's name alone ("--scale" of "--scale=2"), or an operand.
    std::string_view Arg() const noexcept { return name_; }
    bool IsOption() const noexcept { return name_.size() > 1 && name_.front() == '-'; }

    // The current option's value, after '=' or as the next argument.
    std::string_view Value();
    // A value that must not be empty: "--record needs a file" (what = "a file") when it is.
    std::string_view NonEmptyValue(const char* what);
    // The same as a path.
    std::filesystem::path File();
    // For a flag: raises UsageError when it came with "=value".
    void NoValue() const;
    // Raises UsageError naming the current argument as an unknown option.
    [[noreturn]] void Unknown() const;

private:
    std::vector<std::string> args_;
    std::size_t next_ = 0;
    std::string name_;
    std::string inlineValue_;
    bool hasInlineValue_ = false;
};

#ifdef _WIN32
// The arguments after the program's name as a wide-character main (wmain) gets them on Windows,
// UTF-16 whatever the code page, as UTF-8: the tools' command lines, as kelvane.exe reads its own.
std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv);
#endif

// A whole number from lo to hi, or UsageError: 'bad WHAT "TEXT" (expected a whole number...)'.
std::uint64_t ParseWhole(std::string_view text, const char* what, std::uint64_t lo = 0, std::uint64_t hi = UINT64_MAX);

} // namespace kelvane
