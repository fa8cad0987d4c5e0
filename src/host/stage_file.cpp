#include "host/stage_file.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "host/tiled.hpp"

namespace kelvane {

namespace {

std::string LowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

PlayerStageData LoadPlayerStage(const std::filesystem::path& file) {
    const std::string label = DisplayName(file);
    const std::string ext = LowerExtension(file);
    if (ext == ".dat") {
        PlayerStageData stage;
        stage.label = label;
        stage.stage = ParseMap(ReadWholeFile(file), label);
        CheckPlayerStage(stage);
        return stage;
    }
    if (ext == ".tmj" || ext == ".json") {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return StageFromTiled(ParseTiledJson(text, label), label);
    }
    if (ext == ".tmx") {
#if KELVANE_HAVE_TMX
        const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return StageFromTiled(ParseTmx(text, label), label);
#else
        throw DataFileError(label, "this build of the game does not read .tmx maps: convert it to a .tmj with "
                                   "kelvane-assets convert " + label + " STAGE.tmj, or save it as JSON in Tiled");
#endif
    }
    throw DataFileError(label, "not a stage file this game reads: a stage is a .dat stage file, or a Tiled map "
                               "(.tmj, .json or .tmx)");
}

} // namespace kelvane
