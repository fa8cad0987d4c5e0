#pragma once
// Reading and writing Windows bitmap (BMP) files.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfx/bitmap.hpp"

namespace kelvane {

// Decodes a BMP file held in memory into a 24-bit bitmap. `name` is the file's name, used in
// error messages. A malformed file or one of a kind we do not read raises DataFileError.
Bitmap DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& name);

// Encodes a bitmap as an uncompressed 24-bit BMP: info header, bottom-up rows padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap);

} // namespace kelvane
