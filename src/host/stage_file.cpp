#include "host/stage_file.hpp"

#include <algorithm>
#include <new>
#include <cctype>
#include <string>
#include <string_view>

#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "host/stage_name.hpp"
#include "host/tiled.hpp"

namespace kelvane {

StageFormat StageFormatOf(std::string_view name) {
    // The name's last dot and what follows, as std::filesystem::path::extension sees it (a name
    // that starts with its only dot has none); no std::filesystem here, which a page does without.
    const std::size_t base = name.find_last_of("/\\") + 1; // 0 when there is no folder
    const std::size_t dot = name.rfind('.');
    std::string ext(dot != std::string_view::npos && dot > base ? name.substr(dot) : std::string_view());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".dat") return StageFormat::StageData;
    if (ext == ".tmj" || ext == ".json") return StageFormat::TiledJson;
    if (ext == ".tmx") return StageFormat::Tmx;
    throw DataFileError(std::string(name), "not a stage file this game reads: a stage is a .dat stage file, or a "
                                           "Tiled map (.tmj, .json or .tmx)");
}

StageBytes ReadStageFile(const std::filesystem::path& file) {
    StageBytes stage;
    stage.name = DisplayName(file);
    stage.format = StageFormatOf(stage.name); // a file of another kind is not even read
    stage.bytes = ReadPlayerFile(file, kMaxStageFileBytes, kMaxStageFileWhy);
    return stage;
}

PlayerStageData LoadPlayerStage(const std::filesystem::path& file) {
    const StageBytes stage = ReadStageFile(file);
    return ReadPlayerStage(stage.bytes, stage.name, stage.format);
}

namespace {

PlayerStageData ReadStage(std::span<const std::uint8_t> bytes, std::string_view text, const std::string& label,
                          StageFormat format) {
    switch (format) {
    case StageFormat::StageData: {
        PlayerStageData stage;
        stage.label = label;
        stage.name = StageNameOfFile(label); // a stage file has no room for a name of its own
        stage.stage = ParseMap(bytes, label);
        CheckPlayerStage(stage);
        return stage;
    }
    case StageFormat::TiledJson: return StageFromTiled(ParseTiledJson(text, label), label);
    case StageFormat::Tmx:
#if KELVANE_HAVE_TMX
        return StageFromTiled(ParseTmx(text, label), label);
#else
        throw DataFileError(label, "this build of the game was made without an XML reader and does not read .tmx "
                                   "maps: save the map as JSON (.tmj) in Tiled");
#endif
    }
    throw DataFileError(label, "not a stage file this game reads");
}

} // namespace

PlayerStageData ReadPlayerStage(std::span<const std::uint8_t> bytes, const std::string& label,
                                std::optional<StageFormat> format) {
    if (bytes.size() > kMaxStageFileBytes)
        throw DataFileError(label, "the file is " + std::to_string(bytes.size()) +
                                       " bytes, more than any stage needs: at most " +
                                       std::to_string(kMaxStageFileBytes) + " bytes (" + kMaxStageFileWhy + ")");
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    try {
        return ReadStage(bytes, text, label, format ? *format : StageFormatOf(label));
    } catch (const std::bad_alloc&) { // it would not name the file
        throw DataFileError(label, "cannot read the stage: the memory ran out");
    }
}

} // namespace kelvane
