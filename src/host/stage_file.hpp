#pragma once
// A stage the player brings, read from a file by its extension: the stage data file (.dat) or a
// Tiled map (.tmj or .json; .tmx where the build reads XML). Every format ends in the same
// PlayerStageData, which the game checks against a player's stage's limits.
#include <filesystem>

#include "game/data_files.hpp"

namespace kelvane {

// Reads and decodes the stage file. A file that is missing, unreadable, of another kind or
// invalid in any way raises DataFileError naming it and the problem (with the line, where there
// is one); nothing is half loaded.
PlayerStageData LoadPlayerStage(const std::filesystem::path& file);

} // namespace kelvane
