/*
 * Converts between BMP file bytes and a Bitmap in both directions. Decoding checks the signature,
 * the dimensions and the extent of the pixel data before it allocates the bitmap, then flips the
 * rows, since the file stores the bottom one first. Encoding writes a 54-byte header and then the
 * rows in that same bottom-up order. Loading and saving only add file access around these two
 * conversions.
 */
#include "bmp.hpp"

#include "error.hpp"
#include "file_io.hpp"

namespace kelvane {

namespace {
void put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
    o.push_back(static_cast<std::uint8_t>(v));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}
// Reads little-endian; bytes o to o + 3 must exist, which DecodeBmp's 54-byte minimum guarantees
// for its offsets 10, 18 and 22.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t o) {
    return std::uint32_t{b[o]} | std::uint32_t{b[o + 1]} << 8 | std::uint32_t{b[o + 2]} << 16 |
           std::uint32_t{b[o + 3]} << 24;
}
} // namespace

// Placeholder: reads uncompressed 24-bit bottom-up files only.
Bitmap DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw DataFileError(name, "not a BMP file");
    const std::uint32_t off = get32(bytes, 10);
    const auto w = static_cast<std::int32_t>(get32(bytes, 18));
    const auto h = static_cast<std::int32_t>(get32(bytes, 22));
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536) throw DataFileError(name, "bad size");
    // File rows are padded to a multiple of 4 bytes: a width of 3 gives 9 pixel bytes and a stride
    // of 12.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    // The offset is tested first because the unsigned subtraction would wrap if off exceeded the
    // size.
    if (off > bytes.size() || bytes.size() - off < stride * static_cast<std::size_t>(h))
        throw DataFileError(name, "truncated");
    Bitmap bm(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bytes.data() + off + stride * static_cast<std::size_t>(h - 1 - y);
        std::copy(src, src + static_cast<std::size_t>(w) * 3, bm.row(y));
    }
    return bm;
}

Bitmap LoadBmp(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return DecodeBmp(bytes, DisplayName(path));
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap) {
    const std::size_t stride = (bitmap.stride() + 3) & ~std::size_t{3};
    const std::size_t image = stride * static_cast<std::size_t>(bitmap.height());
    std::vector<std::uint8_t> o;
    o.reserve(54 + image);
    o.push_back('B');
    o.push_back('M');
    put32(o, static_cast<std::uint32_t>(54 + image));
    put32(o, 0);
    put32(o, 54);
    put32(o, 40);
    put32(o, static_cast<std::uint32_t>(bitmap.width()));
    put32(o, static_cast<std::uint32_t>(bitmap.height()));
    put16(o, 1);
    put16(o, 24);
    put32(o, 0);
    put32(o, static_cast<std::uint32_t>(image));
    put32(o, 2835);
    put32(o, 2835);
    put32(o, 0);
    put32(o, 0);
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        const std::uint8_t* r = bitmap.row(y);
        o.insert(o.end(), r, r + bitmap.stride());
        // Adds 0 to 3 zero bytes, so that each row fills the stride from which the header's sizes
        // were computed.
        o.insert(o.end(), stride - bitmap.stride(), 0);
    }
    return o;
}

void SaveBmp(const Bitmap& bitmap, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(bitmap);
    WriteWholeFile(path, bytes);
}

} // namespace kelvane
