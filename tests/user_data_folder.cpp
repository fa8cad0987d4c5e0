// The tests' own user data folder: the session keeps best times there (UserDataFolder), never in
// the user's. One folder a run of the tests, removed when it ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// The folder's name is held by the object itself, so it is still there when the object's
// destructor removes the folder at the program's end.
struct TestsDataFolder {
    std::filesystem::path folder;
    TestsDataFolder()
        : folder(std::filesystem::temp_directory_path() / ("kelvane-tests-data-" + std::to_string(getpid()))) {
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~TestsDataFolder() {
        // Only ever the folder made here: a name of ours under the temporary folder.
        if (folder.filename().string().rfind("kelvane-tests-data-", 0) != 0) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const TestsDataFolder kFolder;

} // namespace
