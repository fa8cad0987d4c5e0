#pragma once
// Files on disk: whole-file reads and writes, pictures and the data files read from a directory,
// and the names of paths.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/data_files.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

// The directory part of an executable's full path, with its trailing separator.
std::filesystem::path MakeAssetDir(const std::filesystem::path& executablePath);

// A data file's path: the asset directory followed directly by the bare file name.
std::filesystem::path AssetPath(const std::filesystem::path& assetDir, const std::string& fileName);

// A path as UTF-8 text, for messages.
std::string DisplayName(const std::filesystem::path& path);
// The path that UTF-8 text names (a command line's argument, say), on every system.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// Reads the whole file; a missing or unreadable file raises DataFileError naming it.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

// The same for a file a player brings (a stage): anything but a regular file (a folder, a device, a
// pipe) and a file of more than `most` bytes are refused before a byte is read, naming the file;
// for the size, with the limit and `why` it is that.
std::vector<std::uint8_t> ReadPlayerFile(const std::filesystem::path& path, std::uintmax_t most, std::string_view why);

// Writes the bytes to the file, replacing it; failure raises DataFileError naming it.
void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// `what`, followed by the system's reason for the last failed call when it gave one (errno).
std::string Reason(const char* what);

// Reads and decodes a BMP file; a missing, unreadable or invalid file raises DataFileError naming it.
Bitmap LoadBmp(const std::filesystem::path& path);
// Writes the bitmap as a 24-bit BMP file (EncodeBmp); failure raises DataFileError naming it.
void SaveBmp(const Bitmap& bitmap, const std::filesystem::path& path);

// The data files of a directory: each is opened as assetDir followed directly by its bare name
// (assetDir ends with its separator, see MakeAssetDir), and errors name its full path.
DataFileReader FilesIn(const std::filesystem::path& assetDir);
// LoadGameData of those files: every one is there at once, so it gives the data or raises
// DataFileError naming the first file that is missing or invalid.
GameData LoadGameData(const std::filesystem::path& assetDir);

} // namespace kelvane
