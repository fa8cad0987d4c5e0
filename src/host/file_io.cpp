/*
 * Moves whole files between disk and memory and raises failures as DataFileError with the file's
 * name and, where errno gives one, the system's reason. The bitmap and game data loaders are thin
 * layers over ReadWholeFile and WriteWholeFile, while ReadPlayerFile adds checks on the kind and
 * size of the file. Paths become text, and text paths, through UTF-8. Asset paths rest on a folder
 * that ends in a separator, as MakeAssetDir returns it.
 */
#include "host/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "gfx/bmp.hpp"
#include "gfx/error.hpp"

namespace kelvane {

std::string Reason(const char* what) {
    // Copied before any string is built, as an allocation might change errno. Callers set errno to
    // 0 before opening, so a stale code from earlier work is not reported.
    const int e = errno;
    return e != 0 ? std::string(what) + " (" + std::generic_category().message(e) + ")" : std::string(what);
}

std::filesystem::path MakeAssetDir(const std::filesystem::path& executablePath) {
    std::filesystem::path dir = executablePath.parent_path();
    // A bare "kelvane" has no parent folder and gives "./"; "/opt/game/kelvane" gives
    // "/opt/game/".
    if (dir.empty()) dir = ".";
    dir /= ""; // adds the trailing separator unless there is one
    return dir;
}

std::filesystem::path AssetPath(const std::filesystem::path& assetDir, const std::string& fileName) {
    std::filesystem::path p = assetDir;
    // Joins the text as it is, with no separator put in: "data/" and "a.bmp" give "data/a.bmp",
    // but "data" would give "dataa.bmp".
    p += std::filesystem::path(fileName);
    return p;
}

std::string DisplayName(const std::filesystem::path& path) {
    const std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // The char8_t string tells the path that the text is UTF-8; plain char would be read in the
    // system's narrow encoding, which on Windows may be another code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    const std::string name = DisplayName(path);
    std::error_code ec;
    // Some systems open a directory as a stream and fail only on reading. An error in this query
    // counts as "no directory" and is left for the open below to report.
    if (std::filesystem::is_directory(path, ec)) throw DataFileError(name, "cannot open file (it is a directory)");
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileError(name, Reason("cannot open file"));
    std::vector<std::uint8_t> bytes;
    char buf[1 << 16];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and sets failbit with eofbit, yet its bytes count.
        // For the same reason only bad() is tested after the loop.
        const std::streamsize got = in.gcount();
        if (got > 0) bytes.insert(bytes.end(), buf, buf + got);
    }
    if (in.bad()) throw DataFileError(name, Reason("cannot read file"));
    return bytes;
}

std::vector<std::uint8_t> ReadPlayerFile(const std::filesystem::path& path, std::uintmax_t most, std::string_view why) {
    const std::string name = DisplayName(path);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Tested before opening, since opening a pipe can block until a writer comes. A missing file
    // passes here and fails at the open, which gives the reason.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw DataFileError(name, std::filesystem::is_directory(status)
                                      ? "cannot open file (it is a directory)"
                                      : "not a regular file (a device, a pipe or a socket): a stage is a file on disk");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > most)
        throw DataFileError(name, "the file is " + std::to_string(size) +
                                      " bytes, more than any stage needs: at most " + std::to_string(most) +
                                      " bytes (" + std::string(why) + ")");
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileError(name, Reason("cannot open file"));
    // Read no further than the limit, should the file have grown since.
    std::vector<std::uint8_t> bytes;
    char buf[1 << 16];
    // May overshoot by less than one buffer: with a limit of 100000, two full reads make 131072
    // bytes and the loop stops, enough to prove the file too long.
    while (in && bytes.size() <= most) {
        in.read(buf, sizeof buf);
        const std::streamsize got = in.gcount();
        if (got > 0) bytes.insert(bytes.end(), buf, buf + got);
    }
    if (in.bad()) throw DataFileError(name, Reason("cannot read file"));
    if (bytes.size() > most)
        throw DataFileError(name, "the file is more than " + std::to_string(most) +
                                      " bytes, more than any stage needs (" + std::string(why) + ")");
    return bytes;
}

void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::string name = DisplayName(path);
    errno = 0;
    // Opening empties an existing file at once, so its old content is gone even if the write then
    // fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw DataFileError(name, Reason("cannot create file"));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the test, so that a full disk shows up here; the destructor's own flush would
    // report nothing.
    out.flush();
    if (!out) throw DataFileError(name, Reason("cannot write file"));
}

Bitmap LoadBmp(const std::filesystem::path& path) { return DecodeBmp(ReadWholeFile(path), DisplayName(path)); }

void SaveBmp(const Bitmap& bitmap, const std::filesystem::path& path) { WriteWholeFile(path, EncodeBmp(bitmap)); }

DataFileReader FilesIn(const std::filesystem::path& assetDir) {
    // The folder is captured by copy, so the reader may outlive the argument. A file that cannot
    // be read raises DataFileError instead of giving an empty optional.
    return [assetDir](const std::string& name) -> std::optional<DataFile> {
        const std::filesystem::path path = AssetPath(assetDir, name);
        return DataFile{DisplayName(path), ReadWholeFile(path)};
    };
}

GameData LoadGameData(const std::filesystem::path& assetDir) { return *LoadGameData(FilesIn(assetDir)); }

} // namespace kelvane
