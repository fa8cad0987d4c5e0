#pragma once
// The stage maker's files: the edited stage (game/stage_editor.hpp) out as a Tiled map or the
// game's stage file, and a stage file in to edit, read as --stage reads one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/stage_editor.hpp"
#include "host/stage_file.hpp"
#include "host/tiled.hpp"

namespace kelvane {

// The tileset a map of the edited stage shows: the tile sheet's file and size.
TilesetImage EditorTileset(const StageEditor& editor);

// The edited stage as a Tiled JSON map (.tmj) with its start and goal; `label` names it in errors.
std::string EditedStageTiledJson(const StageEditor& editor, const std::string& label);

// Reads a stage file (by its name's extension, or `format`) and edits it from now on, as one
// undo step. A file that cannot be read, or whose stage cannot be edited, is refused with the
// reason naming it, and the editor keeps its stage.
EditRefusal OpenInEditor(StageEditor& editor, std::span<const std::uint8_t> bytes, const std::string& label,
                         std::optional<StageFormat> format = std::nullopt);

} // namespace kelvane
