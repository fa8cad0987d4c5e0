#include "game/data_files.hpp"

#include "gfx/bmp.hpp"

namespace kelvane {

std::optional<GameData> LoadGameData(const DataFileReader& read) {
    GameData data;
    const auto sheet = [&](const char* name, Bitmap& into) {
        std::optional<DataFile> file = read(name);
        if (file) into = DecodeBmp(file->bytes, file->label);
        return file.has_value();
    };
    if (!sheet(kHeroSheetFile, data.heroSheet) || !sheet(kShotSheetFile, data.shotSheet) ||
        !sheet(kTileSheetFile, data.tileSheet))
        return std::nullopt;
    const std::optional<DataFile> map = read(kMapFile);
    if (!map) return std::nullopt;
    data.stage = ParseMap(map->bytes, map->label);
    return data;
}

} // namespace kelvane
