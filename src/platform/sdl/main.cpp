// kelvane: the game on Linux. It reads its data files from its own directory.
#include "data_files.hpp"
#include "exe_path.hpp"
#include "host.hpp"
#include "sdl_platform.hpp"

int main() {
    kelvane::SdlPlatform platform;
    return kelvane::RunHost(platform, [] { return kelvane::LoadGameData(kelvane::DataDirectory()); });
}
