// The data directory and whole-file reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scratch_dir.hpp"
#include "gfx/error.hpp"
#include "host/file_io.hpp"

using namespace kelvane;
namespace fs = std::filesystem;

TEST(AssetDir, IsTheExecutablesDirectoryWithItsTrailingSeparator) {
    struct Case {
        const char* exe;
        const char* dir;
        const char* file; // AssetPath(dir, "zorvel002.dat")
    } cases[] = {
        {"/opt/kelvane/kelvane", "/opt/kelvane/", "/opt/kelvane/zorvel002.dat"},
        {"/opt/kelvane/bin.d/kelvane.exe", "/opt/kelvane/bin.d/", "/opt/kelvane/bin.d/zorvel002.dat"},
        {"/kelvane", "/", "/zorvel002.dat"},
        {"games/kelvane", "games/", "games/zorvel002.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        const fs::path dir = MakeAssetDir(c.exe);
        // Compared in generic form, with forward slashes, so the expected strings hold whatever
        // separator the platform prefers.
        EXPECT_EQ(dir.generic_string(), c.dir);
        EXPECT_EQ(AssetPath(dir, "zorvel002.dat").generic_string(), c.file);
    }
    // A bare executable name still gives a directory that ends with its separator.
    const std::string bare = MakeAssetDir("kelvane").generic_string();
    // Stops the test here on an empty result, because back() on an empty string is undefined.
    ASSERT_FALSE(bare.empty());
    EXPECT_EQ(bare.back(), '/');
}

TEST(AssetDir, AssetPathAppendsTheBareNameAddingNoSeparator) {
    EXPECT_EQ(AssetPath("/opt/kelvane/", "vantor.bmp").generic_string(), "/opt/kelvane/vantor.bmp");
    // Without the trailing separator the name fuses with the last directory, so a caller must pass
    // a directory that ends in one, as MakeAssetDir returns it.
    EXPECT_EQ(AssetPath("/opt/kelvane", "vantor.bmp").generic_string(), "/opt/kelvanevantor.bmp");
}

namespace {

class AssetFiles : public ::testing::Test {
protected:
    kelvane::testing::ScratchDir scratch_;
    // Initialised from scratch_, so it must stay declared after it.
    fs::path dir_ = scratch_.path();
};

} // namespace

TEST_F(AssetFiles, ADataFileIsReadWholeFromNextToTheExecutable) {
    const fs::path assetDir = MakeAssetDir(dir_ / "kelvane");
    std::vector<std::uint8_t> bytes(200000);
    // 7k alone repeats every 256 bytes; adding k / 256 shifts each block by one (byte 0 is 0, byte
    // 256 is 1), so a dropped or doubled block shows up.
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + k / 256);
    WriteWholeFile(dir_ / "zorvel002.dat", bytes);
    WriteWholeFile(dir_ / "empty.dat", {});
    EXPECT_EQ(ReadWholeFile(AssetPath(assetDir, "zorvel002.dat")), bytes);
    // An empty file is a valid read of no bytes, not an error.
    EXPECT_TRUE(ReadWholeFile(AssetPath(assetDir, "empty.dat")).empty());
}

TEST_F(AssetFiles, AMissingFileOrADirectoryRaisesAnErrorNamingIt) {
    // A directory under a data file's name: on POSIX systems opening it for reading can succeed,
    // and only the read fails.
    fs::create_directory(dir_ / "zorvel.bmp");
    for (const fs::path& path : {dir_ / "vantor.bmp", dir_ / "zorvel.bmp", dir_ / "no-such-dir" / "buster.bmp",
                                 dir_ / "z\xC3\xB6rvel002.dat"}) {
        const std::string name = DisplayName(path);
        SCOPED_TRACE(name);
        try {
            (void)ReadWholeFile(path);
            ADD_FAILURE() << "read";
        } catch (const DataFileError& e) {
            // rfind from position 0 can match only at the start, so the message must begin with
            // the name.
            EXPECT_EQ(std::string(e.what()).rfind(name + ": ", 0), 0u) << e.what();
        }
    }
}
