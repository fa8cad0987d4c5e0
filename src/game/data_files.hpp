#pragma once
// The game's four data files: their names, their start-up order, and the one loader that decodes
// them into a plain value from which a Game is built. Where the bytes come from (a directory, a
// page's fetches) is the host's business: it hands them over through a DataFileReader.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/player_stage.hpp"
#include "game/tile_map.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

inline constexpr const char* kHeroSheetFile = "vantor.bmp";
inline constexpr const char* kShotSheetFile = "buster.bmp";
inline constexpr const char* kTileSheetFile = "zorvel.bmp";
inline constexpr const char* kMapFile = "zorvel002.dat";

// Every data file, in the order start-up reads them.
inline constexpr std::array<const char*, 4> kDataFiles = {kHeroSheetFile, kShotSheetFile, kTileSheetFile, kMapFile};

// What the four files hold, decoded: the sheets converted to 24 bits, the stage's size and grid.
// With a player's stage in place of the stage file, its marks too (player_stage.hpp).
struct GameData {
    Bitmap heroSheet;                      // "vantor.bmp"
    Bitmap shotSheet;                      // "buster.bmp"
    Bitmap tileSheet;                      // "zorvel.bmp"
    MapData stage;                         // "zorvel002.dat", or the player's stage
    std::optional<StageMarks> playerStage; // set for a player's stage
};

// A stage the player brings, decoded from whichever format it came in, the name its errors give
// it (its file's), and its name for players. The game plays it the same whatever it is named.
struct PlayerStageData {
    MapData stage;
    StageMarks marks;
    std::string label;
    // The name the stage gives itself, else its file's name without the extension, as the
    // readers fill it in; empty for a stage no file was read for (the stage maker's), which goes
    // by its label then. Its initializer lets PlayerStageData{stage, marks, label} leave it out
    // without a missing-member warning.
    std::string name = {};
};

// One data file's bytes, and the name its errors give it (its full path, say).
struct DataFile {
    std::string label;
    std::vector<std::uint8_t> bytes;
};

// Gives one data file by its bare name: its bytes, or nothing while it has not come yet (a page
// still fetching it). A file that cannot be read raises DataFileError naming it.
using DataFileReader = std::function<std::optional<DataFile>(const std::string& name)>;

// Reads and decodes the four files in start-up order. The first file that is missing or invalid
// raises DataFileError naming it, and the later files are not read; the first that has not come
// yet gives nothing, and the later ones are not asked for.
std::optional<GameData> LoadGameData(const DataFileReader& read);
// The same with a player's stage in place of the stage file, which is then not read. A stage
// outside the player's stage limits, marks outside it, or a cell holding a tile the tile sheet
// does not have (StageTileProblem) raise DataFileError naming it.
std::optional<GameData> LoadGameData(const DataFileReader& read, PlayerStageData stage);
// Raises DataFileError naming the stage when it is outside a player's stage limits or marks a
// start or goal outside itself.
void CheckPlayerStage(const PlayerStageData& stage);

} // namespace kelvane
