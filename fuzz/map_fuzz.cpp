// Fuzz target for the map parser: any input either parses or raises DataFileError naming the
// file; a parsed map has W div 16 by H div 16 cells and re-encodes to a file that parses back to
// the same map.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gfx/error.hpp"
#include "game/tile_map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    MapData parsed;
    try {
        parsed = ParseMap(std::span<const std::uint8_t>(data, size), "fuzz.dat");
    } catch (const DataFileError& e) {
        if (std::string(e.what()).rfind("fuzz.dat: ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (parsed.width < 0 || parsed.height < 0 || parsed.map.columns() != parsed.width / kTileSize ||
        parsed.map.rows() != parsed.height / kTileSize)
        __builtin_trap();
    const MapData again = ParseMap(EncodeMap(parsed.width, parsed.height, parsed.map), "round-trip.dat");
    if (again.width != parsed.width || again.height != parsed.height || again.map != parsed.map) __builtin_trap();
    return 0;
}
