#pragma once
// The stages we ship, in the folder stages/ next to the game and its tools (where the build and
// the packages put them), found by their names: --stage "The Shaft" plays stages/the-shaft.tmj
// from wherever the game is started.
#include <filesystem>
#include <string>
#include <vector>

namespace kelvane {

// A stage file of the folder and its name for players.
struct ShippedStage {
    std::filesystem::path file;
    std::string name;
};

// The stage files in `folder` (regular files with a stage file's extension: .dat, .tmj, .json,
// .tmx) in the order of their files' names, each with its name: the one it gives itself, else
// its file's without the extension, as for a file that cannot be read. A folder that is missing
// or cannot be read holds none.
std::vector<ShippedStage> ShippedStagesIn(const std::filesystem::path& folder);

// The stage file --stage ARG plays: ARG itself when a file (not a folder) is there by that name,
// or when ARG has a stage file's extension (a missing file is named at start-up, as ever);
// otherwise the stage in `folder` named ARG, case aside (in ASCII letters), or failing that the
// one whose file's name without the extension is ARG, the first in ShippedStagesIn's order.
// None raises UsageError naming ARG and listing the names of the stages in `folder`.
std::filesystem::path FindStage(const std::filesystem::path& arg, const std::filesystem::path& folder);

} // namespace kelvane
