// The keys a player may name with --keys: the one table the Linux and Windows hosts read their
// key codes from.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "host/key_names.hpp"

#ifdef KELVANE_TEST_SDL2
#define SDL_MAIN_HANDLED
#include <SDL.h>
#endif

namespace kelvane::testing {
namespace {

TEST(KeyNames, ANameGivesSdlsKeyCodeAndWindowsVirtualKey) {
    struct Case {
        const char* name;
        const char* found; // the table's spelling; nullptr: no such key
        std::int32_t sdl;
        int vk;
    };
    // SDL's codes from SDL_keycode.h, Windows' from the virtual-key code list.
    const Case cases[] = {
        {"a", "A", 'a', 0x41},
        {"Z", "Z", 'z', 0x5A},
        {"7", "7", '7', 0x37},
        {"Left", "Left", 0x40000050, 0x25},
        {"right", "Right", 0x4000004F, 0x27},
        {"UP", "Up", 0x40000052, 0x26},
        {"Down", "Down", 0x40000051, 0x28},
        {"space", "Space", ' ', 0x20},
        {"Return", "Return", '\r', 0x0D},
        {"Escape", "Escape", 27, 0x1B},
        {"Delete", "Delete", 127, 0x2E},
        {"PageDown", "PageDown", 0x4000004E, 0x22},
        {"left shift", "Left Shift", 0x400000E1, 0xA0},
        {"Right Ctrl", "Right Ctrl", 0x400000E4, 0xA3},
        {"F1", "F1", 0x4000003A, 0x70},
        {"f12", "F12", 0x40000045, 0x7B},
        {"Keypad 0", "Keypad 0", 0x40000062, 0x60},
        {"keypad 5", "Keypad 5", 0x4000005D, 0x65},
        {"Keypad +", "Keypad +", 0x40000057, 0x6B},
        {",", ",", ',', 0xBC},
        {"/", "/", '/', 0xBF},
        {"'", "'", '\'', 0xDE},
        {"", nullptr, 0, 0},
        {"Left Alt", nullptr, 0, 0}, // opens the window's menu on Windows
        {"Shift", nullptr, 0, 0},
        {"LeftShift", nullptr, 0, 0},
        {"F13", nullptr, 0, 0},
        {"aa", nullptr, 0, 0},
        {"Keypad", nullptr, 0, 0},
        {" a", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const NamedKey* key = FindKey(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(key, nullptr) << '"' << c.name << "\" found as " << key->name;
            continue;
        }
        ASSERT_NE(key, nullptr) << c.name;
        EXPECT_EQ(key->name, c.found);
        EXPECT_EQ(key->sdlKey, c.sdl) << c.name;
        EXPECT_EQ(key->virtualKey, c.vk) << c.name;
    }
}

// Every family of names from its first key to its last, in either case, with the codes SDL's key
// code list and Windows' virtual-key list give them; the names just past each family are none.
TEST(KeyNames, EachFamilyFromItsFirstKeyToItsLast) {
    const auto expect = [](const std::string& name, const char* found, std::int32_t sdl, int vk) {
        const NamedKey* key = FindKey(name);
        ASSERT_NE(key, nullptr) << name;
        EXPECT_EQ(key->name, found) << name;
        EXPECT_EQ(key->sdlKey, sdl) << name;
        EXPECT_EQ(key->virtualKey, vk) << name;
    };
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string upper(1, c), lower(1, static_cast<char>(c - 'A' + 'a'));
        expect(upper, upper.c_str(), lower[0], c);
        expect(lower, upper.c_str(), lower[0], c);
    }
    for (char c = '0'; c <= '9'; ++c) expect(std::string(1, c), std::string(1, c).c_str(), c, c);
    for (int n = 1; n <= 12; ++n) {
        // Appended: "F" + a string sets off a false -Wrestrict in GCC 12.
        const std::string number = std::to_string(n), name = std::string(1, 'F').append(number);
        expect(name, name.c_str(), 0x4000003A + n - 1, 0x70 + n - 1);
        expect(std::string(1, 'f').append(number), name.c_str(), 0x4000003A + n - 1, 0x70 + n - 1);
    }
    expect("KEYPAD 0", "Keypad 0", 0x40000062, 0x60);
    for (int n = 1; n <= 9; ++n) {
        const std::string name = std::string("Keypad ").append(std::to_string(n));
        expect(name, name.c_str(), 0x40000059 + n - 1, 0x61 + n - 1);
    }
    expect("Keypad *", "Keypad *", 0x40000055, 0x6A);
    expect("Keypad -", "Keypad -", 0x40000056, 0x6D);
    expect("Keypad .", "Keypad .", 0x40000063, 0x6E);
    expect("keypad /", "Keypad /", 0x40000054, 0x6F);
    expect(";", ";", ';', 0xBA);
    expect("`", "`", '`', 0xC0);
    expect("[", "[", '[', 0xDB);
    expect("\\", "\\", '\\', 0xDC);
    expect("]", "]", ']', 0xDD);
    expect("PAGEUP", "PageUp", 0x4000004B, 0x21);
    expect("left ctrl", "Left Ctrl", 0x400000E0, 0xA2);
    expect("RIGHT SHIFT", "Right Shift", 0x400000E5, 0xA1);
    // Next to each family, and the characters next to the letters that have no other case.
    for (const char* name : {"F0", "F13", "F01", "Keypad 10", "Keypad  5", "Keypad5", "@", "{", "}", "~", "|", "^",
                             "Left  Shift", "Ctrl", "\xC3\xA4"})
        EXPECT_EQ(FindKey(name), nullptr) << '"' << name << "\" found as " << FindKey(name)->name;
}

TEST(KeyNames, EveryKeyIsOneKeyOnEachHost) {
    std::set<std::string> names;
    std::set<std::int32_t> sdl;
    std::set<int> vk;
    for (const NamedKey& key : NamedKeys()) {
        std::string lower(key.name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(names.insert(lower).second) << key.name;
        EXPECT_TRUE(sdl.insert(key.sdlKey).second) << key.name;
        EXPECT_TRUE(vk.insert(key.virtualKey).second) << key.name;
        EXPECT_EQ(FindKey(key.name), &key);
    }
}

#ifdef KELVANE_TEST_SDL2
// SDL itself agrees on every name and code: the name reads as the code, and the code is named so.
TEST(KeyNames, AreSdlsOwnNames) {
    for (const NamedKey& key : NamedKeys()) {
        const std::string name(key.name);
        EXPECT_EQ(SDL_GetKeyFromName(name.c_str()), key.sdlKey) << name;
        EXPECT_STRCASEEQ(SDL_GetKeyName(key.sdlKey), name.c_str());
    }
}
#endif

} // namespace
} // namespace kelvane::testing
