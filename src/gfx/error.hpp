#pragma once
// The error of a file that cannot be read or decoded: a data file, a movie, a picture. The
// message always names the file.
#include <stdexcept>
#include <string>

namespace kelvane {

class DataFileError : public std::runtime_error {
public:
    DataFileError(const std::string& file, const std::string& what) : std::runtime_error(file + ": " + what) {}
};

} // namespace kelvane
