/*
 * Hands the edited stage to the Tiled writer, and reads a stage file's bytes into the editor, with
 * a DataFileError turned into a returned refusal.
 */
#include "host/stage_editor_io.hpp"

#include "game/data_files.hpp"
#include "gfx/error.hpp"

namespace kelvane {

TilesetImage EditorTileset(const StageEditor& editor) {
    return TilesetImage{kTileSheetFile, editor.TileSheet().width(), editor.TileSheet().height()};
}

std::string EditedStageTiledJson(const StageEditor& editor, const std::string& label) {
    return WriteTiledJson(editor.Stage(), editor.Marks(), EditorTileset(editor), label);
}

EditRefusal OpenInEditor(StageEditor& editor, std::span<const std::uint8_t> bytes, const std::string& label,
                         std::optional<StageFormat> format) {
    PlayerStageData stage;
    try {
        stage = ReadPlayerStage(bytes, label, format);
    } catch (const DataFileError& e) { // it names the file and says why
        return std::string(e.what());
    }
    // Load gets only a stage that was read whole. Its refusal is prefixed with the label here.
    if (EditRefusal problem = editor.Load(stage)) return label + ": " + *problem;
    return std::nullopt;
}

} // namespace kelvane
