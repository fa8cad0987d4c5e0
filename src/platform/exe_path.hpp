#pragma once
// The running executable's full path, from which the data directory is found.
#include <filesystem>

namespace kelvane {

// The full path of the running executable; an empty path if the system cannot tell.
std::filesystem::path ExecutablePath();

} // namespace kelvane
