#pragma once
// The game's four data files: their names, their start-up order, and the one loader that reads
// them into a plain value from which a Game is built.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bitmap.hpp"
#include "tile_map.hpp"

namespace kelvane {

inline constexpr const char* kHeroSheetFile = "vantor.bmp";
inline constexpr const char* kShotSheetFile = "buster.bmp";
inline constexpr const char* kTileSheetFile = "zorvel.bmp";
inline constexpr const char* kMapFile = "zorvel002.dat";

// Every data file, in the order start-up reads them.
inline constexpr std::array<const char*, 4> kDataFiles = {kHeroSheetFile, kShotSheetFile, kTileSheetFile, kMapFile};

// What the four files hold, decoded: the sheets converted to 24 bits, the stage's size and grid.
struct GameData {
    Bitmap heroSheet; // "vantor.bmp"
    Bitmap shotSheet; // "buster.bmp"
    Bitmap tileSheet; // "zorvel.bmp"
    MapData stage;    // "zorvel002.dat"
};

// Gives the bytes of one data file by its bare name, or raises DataFileError naming it.
using DataFileReader = std::function<std::vector<std::uint8_t>(const std::string& name)>;

// Reads and decodes the four files in start-up order; the first file that is missing or invalid
// raises DataFileError naming it, and the later files are not read.
GameData LoadGameData(const DataFileReader& read);

// The same from a directory: each file is opened as assetDir followed directly by its bare name
// (assetDir ends with its separator, see MakeAssetDir); errors name the file's full path.
GameData LoadGameData(const std::filesystem::path& assetDir);

} // namespace kelvane
