#pragma once
// Errors raised while loading the game's data files. The message always names the file.
#include <stdexcept>
#include <string>

namespace kelvane {

class DataFileError : public std::runtime_error {
public:
    DataFileError(const std::string& file, const std::string& what)
        : std::runtime_error(file + ": " + what), file_(file) {}
    const std::string& file() const noexcept { return file_; }

private:
    std::string file_;
};

} // namespace kelvane
