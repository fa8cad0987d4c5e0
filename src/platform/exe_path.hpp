#pragma once
// The running executable's full path, from which the data directory is found.
#include <filesystem>

#include "game/data_files.hpp"

namespace kelvane {

// The full path of the running executable; an empty path if the system cannot tell.
std::filesystem::path ExecutablePath();

// The directory the game's data files are read from: the executable's own, with its trailing
// separator. Raises std::runtime_error when the system cannot tell where the executable is.
std::filesystem::path DataDirectory();

// The data files in DataDirectory(), found when the first one is read (FilesIn).
DataFileReader FilesNextToExecutable();

// The folder of the stages we ship, stages/ in the executable's directory, where the build and
// the packages put them; an empty path when the system cannot tell where the executable is.
std::filesystem::path ShippedStagesDirectory();

} // namespace kelvane
