// Fuzz target for the BMP decoder: any input either decodes or raises DataFileError naming the
// file; a decoded bitmap is well formed and survives an encode/decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gfx/bmp.hpp"
#include "gfx/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvane;
    Bitmap bitmap;
    try {
        bitmap = DecodeBmp(std::span<const std::uint8_t>(data, size), "fuzz.bmp");
    } catch (const DataFileError& e) {
        if (std::string(e.what()).rfind("fuzz.bmp: ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        bitmap.size_bytes() != static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()) * 3)
        __builtin_trap();
    if (DecodeBmp(EncodeBmp(bitmap), "round-trip.bmp") != bitmap) __builtin_trap();
    return 0;
}
