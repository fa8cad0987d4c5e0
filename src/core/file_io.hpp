#pragma once
// Whole-file reads and writes for the loaders and tools, and the data directory.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Writes the bytes to the file, replacing it; failure raises DataFileError naming it.
void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

} // namespace kelvane
