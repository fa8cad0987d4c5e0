/*
 * Locates the running program and derives its data and stage directories from that path, asking
 * the system afresh on each call. An unknown path is empty: DataDirectory turns that into an
 * exception, while ShippedStagesDirectory passes it on as an empty path.
 */
#include "exe_path.hpp"

#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "host/file_io.hpp"

namespace kelvane {

std::filesystem::path DataDirectory() {
    const std::filesystem::path exe = ExecutablePath();
    if (exe.empty()) throw std::runtime_error("cannot find the game's own directory, where its data files are");
    return MakeAssetDir(exe);
}

std::filesystem::path ShippedStagesDirectory() {
    const std::filesystem::path exe = ExecutablePath();
    return exe.empty() ? std::filesystem::path() : MakeAssetDir(exe) / "stages";
}

DataFileReader FilesNextToExecutable() {
    // The directory is looked up when a file is read, so a failure surfaces then and not here.
    return [](const std::string& name) { return FilesIn(DataDirectory())(name); };
}

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A cut-off path fills the buffer, so only a shorter length is a whole one.
        if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
        if (buf.size() >= 32768) return {};
        buf.resize(buf.size() * 2);
    }
#else
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
#endif
}

} // namespace kelvane
