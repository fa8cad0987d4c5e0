#pragma once
// A stage the player brings, read from a file by its extension: the stage data file (.dat) or a
// Tiled map (.tmj or .json; .tmx where the build reads XML). Every format ends in the same
// PlayerStageData, which the game checks against a player's stage's limits.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/data_files.hpp"

namespace kelvane {

// The formats of a stage file.
enum class StageFormat {
    StageData, // .dat, the game's own
    TiledJson, // .tmj, .json
    Tmx,       // .tmx, Tiled's XML
};

// The largest stage file the game reads, and why it is that large. The largest stage, 16384 tiles,
// takes under 1 MiB in Tiled's most verbose form (a <tile gid="..."/> element or a JSON line of
// its own a cell, indented); four times that leaves room for objects, properties and other
// editors' layouts. A larger file is refused before it is read.
inline constexpr std::uintmax_t kMaxStageFileBytes = std::uintmax_t{4} << 20;
inline constexpr const char* kMaxStageFileWhy =
    "4 MiB: the largest stage, 16384 tiles, takes under 1 MiB even in Tiled's most verbose form";

// The format the extension of a file's name names (case aside). Any other raises DataFileError
// naming the file and the kinds of file a stage may be.
StageFormat StageFormatOf(std::string_view name);

// Reads and decodes the stage file. A file that is missing, unreadable, of another kind or
// invalid in any way raises DataFileError naming it and the problem (with the line, where there
// is one); nothing is half loaded.
PlayerStageData LoadPlayerStage(const std::filesystem::path& file);

// A stage file whose bytes a host has read itself (a page's file picker, a file dropped on a page).
struct StageBytes {
    std::string name; // the file's name, without folders
    std::vector<std::uint8_t> bytes;
    std::optional<StageFormat> format; // when not the one its name's extension says
};

// A stage file's bytes read from the disk, with its name and the format its extension names. A
// file of another kind, one that is not a regular file (a folder, a device), one larger than
// kMaxStageFileBytes, or one that cannot be read raises DataFileError naming it, before it is
// read where that can be told.
StageBytes ReadStageFile(const std::filesystem::path& file);

// The same for a stage file whose bytes a host has read itself (a page's file picker): `label`
// is the file's name, which names it in every error, and its format is that of its extension
// unless `format` says otherwise (a page hands its .tmx maps over as Tiled JSON).
PlayerStageData ReadPlayerStage(std::span<const std::uint8_t> bytes, const std::string& label,
                                std::optional<StageFormat> format = std::nullopt);

} // namespace kelvane
