/*
 * Both public loaders feed one routine, passing it a reader for a file's bytes and a label for its
 * name in errors, so they share one order of decoding.
 */
#include "data_files.hpp"

#include "bmp.hpp"
#include "file_io.hpp"

namespace kelvane {

namespace {

using Label = std::function<std::string(const std::string& name)>;

GameData Load(const DataFileReader& read, const Label& label) {
    GameData data;
    data.heroSheet = DecodeBmp(read(kHeroSheetFile), label(kHeroSheetFile));
    data.shotSheet = DecodeBmp(read(kShotSheetFile), label(kShotSheetFile));
    data.tileSheet = DecodeBmp(read(kTileSheetFile), label(kTileSheetFile));
    data.stage = ParseMap(read(kMapFile), label(kMapFile));
    return data;
}

} // namespace

GameData LoadGameData(const DataFileReader& read) {
    return Load(read, [](const std::string& name) { return name; });
}

GameData LoadGameData(const std::filesystem::path& assetDir) {
    // Capturing assetDir by reference works because Load makes its last call to these lambdas
    // before it returns.
    return Load([&](const std::string& name) { return ReadWholeFile(AssetPath(assetDir, name)); },
                [&](const std::string& name) { return DisplayName(AssetPath(assetDir, name)); });
}

} // namespace kelvane
