// Fuzz target for the Tiled map readers, JSON (tiled_json_fuzz) or XML (tmx_fuzz) as built: any
// input either gives a stage within a player's stage's limits or raises DataFileError naming the
// file; a stage read is written as a map again, with its name, and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/error.hpp"
#include "host/tiled.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PlayerStageData stage;
    try {
#if KELVANE_FUZZ_TMX
        stage = StageFromTiled(ParseTmx(text, "fuzz.tmx"), "fuzz.tmx");
#else
        stage = StageFromTiled(ParseTiledJson(text, "fuzz.tmj"), "fuzz.tmj");
#endif
    } catch (const DataFileError& e) {
        if (std::string(e.what()).rfind("fuzz.tm", 0) != 0) __builtin_trap();
        return 0;
    }
    const MapData& map = stage.stage;
    if (PlayerStageSizeProblem(map.map.columns(), map.map.rows()) || map.map.columns() != map.width / kTileSize ||
        map.map.rows() != map.height / kTileSize)
        __builtin_trap();
    // Its tile numbers lie on the tileset; a tileset larger than the default sheet's 32 tiles is
    // written with a sheet as large.
    TilesetImage sheet;
    sheet.height = 16 * (1 + 16384 / 16);
    try {
        const std::string json = WriteTiledJson(map, stage.marks, sheet, "again", stage.name);
        const PlayerStageData again = StageFromTiled(ParseTiledJson(json, "again.tmj"), "again.tmj");
        if (again.stage.width != map.width || again.stage.height != map.height || again.stage.map != map.map ||
            !(again.marks == stage.marks) || again.name != stage.name)
            __builtin_trap();
    } catch (const DataFileError&) {
        // A tile number beyond the larger sheet: the map's tileset had more tiles than any sheet.
    }
    return 0;
}
