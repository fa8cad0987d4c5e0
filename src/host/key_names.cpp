/*
 * Holds one constant table of keys and turns the text of --keys into bindings that point into it.
 * Lookups hand out addresses of table entries, so two bindings are the same key exactly when their
 * pointers are equal. ReadKeyBindings applies the pairs one by one, and CheckKeyBindings looks for
 * a shared key once they are all in. Every refusal goes through one function that appends the list
 * of names, built from the same table.
 */
#include "host/key_names.hpp"

#include <algorithm>

#include "host/args.hpp"

namespace kelvane {
namespace {

// SDL's code of a key that types no character: its scan code with bit 30 set.
constexpr std::int32_t Scan(std::int32_t scancode) { return scancode | (1 << 30); }

// A table laid out as the keyboard is.
// clang-format off
constexpr NamedKey kKeys[] = {
    // Letters and digits: SDL's code is the lower-case character, Windows' the upper-case one.
    {"A", 'a', 'A'}, {"B", 'b', 'B'}, {"C", 'c', 'C'}, {"D", 'd', 'D'}, {"E", 'e', 'E'}, {"F", 'f', 'F'},
    {"G", 'g', 'G'}, {"H", 'h', 'H'}, {"I", 'i', 'I'}, {"J", 'j', 'J'}, {"K", 'k', 'K'}, {"L", 'l', 'L'},
    {"M", 'm', 'M'}, {"N", 'n', 'N'}, {"O", 'o', 'O'}, {"P", 'p', 'P'}, {"Q", 'q', 'Q'}, {"R", 'r', 'R'},
    {"S", 's', 'S'}, {"T", 't', 'T'}, {"U", 'u', 'U'}, {"V", 'v', 'V'}, {"W", 'w', 'W'}, {"X", 'x', 'X'},
    {"Y", 'y', 'Y'}, {"Z", 'z', 'Z'},
    {"0", '0', '0'}, {"1", '1', '1'}, {"2", '2', '2'}, {"3", '3', '3'}, {"4", '4', '4'},
    {"5", '5', '5'}, {"6", '6', '6'}, {"7", '7', '7'}, {"8", '8', '8'}, {"9", '9', '9'},
    // The arrows and the keys around them.
    {"Left", Scan(80), 0x25}, {"Right", Scan(79), 0x27}, {"Up", Scan(82), 0x26}, {"Down", Scan(81), 0x28},
    {"Space", ' ', 0x20}, {"Return", '\r', 0x0D}, {"Tab", '\t', 0x09}, {"Backspace", '\b', 0x08},
    {"Escape", 0x1B, 0x1B}, {"Insert", Scan(73), 0x2D}, {"Delete", 0x7F, 0x2E}, {"Home", Scan(74), 0x24},
    {"End", Scan(77), 0x23}, {"PageUp", Scan(75), 0x21}, {"PageDown", Scan(78), 0x22},
    {"Left Shift", Scan(225), 0xA0}, {"Right Shift", Scan(229), 0xA1},
    {"Left Ctrl", Scan(224), 0xA2}, {"Right Ctrl", Scan(228), 0xA3},
    {"F1", Scan(58), 0x70}, {"F2", Scan(59), 0x71}, {"F3", Scan(60), 0x72}, {"F4", Scan(61), 0x73},
    {"F5", Scan(62), 0x74}, {"F6", Scan(63), 0x75}, {"F7", Scan(64), 0x76}, {"F8", Scan(65), 0x77},
    {"F9", Scan(66), 0x78}, {"F10", Scan(67), 0x79}, {"F11", Scan(68), 0x7A}, {"F12", Scan(69), 0x7B},
    // The keypad (with Num Lock on, on Windows).
    {"Keypad 0", Scan(98), 0x60}, {"Keypad 1", Scan(89), 0x61}, {"Keypad 2", Scan(90), 0x62},
    {"Keypad 3", Scan(91), 0x63}, {"Keypad 4", Scan(92), 0x64}, {"Keypad 5", Scan(93), 0x65},
    {"Keypad 6", Scan(94), 0x66}, {"Keypad 7", Scan(95), 0x67}, {"Keypad 8", Scan(96), 0x68},
    {"Keypad 9", Scan(97), 0x69}, {"Keypad *", Scan(85), 0x6A}, {"Keypad +", Scan(87), 0x6B},
    {"Keypad -", Scan(86), 0x6D}, {"Keypad .", Scan(99), 0x6E}, {"Keypad /", Scan(84), 0x6F},
    // The punctuation keys, by the characters they type on a US layout.
    {";", ';', 0xBA}, {"=", '=', 0xBB}, {",", ',', 0xBC}, {"-", '-', 0xBD}, {".", '.', 0xBE},
    {"/", '/', 0xBF}, {"`", '`', 0xC0}, {"[", '[', 0xDB}, {"\\", '\\', 0xDC}, {"]", ']', 0xDD},
    {"'", '\'', 0xDE},
};
// clang-format on

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A to Z are folded, whatever the locale. The sizes are compared first because std::equal
// takes its length from a alone and would otherwise read past a shorter b.
bool SameName(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// For names known to be in the table: the result of FindKey is dereferenced without a test, so a
// default key renamed in the table must be renamed in the constructor too.
const NamedKey& Key(std::string_view name) noexcept { return *FindKey(name); }

[[noreturn]] void Refuse(const std::string& what) { throw UsageError("--keys: " + what + "\n" + KeyNamesHelp()); }

std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

} // namespace

std::span<const NamedKey> NamedKeys() noexcept { return kKeys; }

// The pointer refers to the constant table and stays valid for the whole run, which lets
// KeyBindings store it. An empty name matches no entry.
const NamedKey* FindKey(std::string_view name) noexcept {
    for (const NamedKey& key : kKeys)
        if (SameName(key.name, name)) return &key;
    return nullptr;
}

// The keys stand in the order of Action, since the enum's value is the index into keys_.
KeyBindings::KeyBindings()
    : keys_{&Key("Left"), &Key("Right"), &Key("Down"), &Key("Z"), &Key("X"), &Key("P"), &Key("Escape"), &Key("M")} {}

// Each pair is bound as soon as it is read, so when a later pair raises UsageError the earlier
// ones have already changed the bindings.
void ReadKeyBindings(std::string_view text, KeyBindings& bindings) {
    constexpr std::size_t npos = std::string_view::npos;
    std::array<bool, kActionCount> named{};
    for (std::size_t at = 0;;) {
        const std::size_t eq = text.find('=', at);
        const std::size_t comma = text.find(',', at);
        // A comma before the next '=' means this piece has none of its own: in "left,jump=Space"
        // the comma is at 4 and the '=' at 9, so "left" is refused. A trailing comma leaves an
        // empty last piece, refused the same way.
        if (eq == npos || comma < eq)
            Refuse(Quoted(text.substr(at, comma == npos ? npos : comma - at)) + " is not ACTION=KEY");
        const std::string_view action = text.substr(at, eq - at);
        // The key runs to the next comma; a comma right after '=' is the comma key itself.
        std::size_t end = text.find(',', eq + 1);
        // In "fire=,,jump=Space" the '=' is at 4 and the first comma at 5, so the search restarts
        // at 6 and finds the separator there: the name is "," and the next pair starts at 7.
        if (end == eq + 1) end = text.find(',', eq + 2);
        const std::string_view name = text.substr(eq + 1, end == npos ? npos : end - eq - 1);
        // Actions must match exactly, in lower case, unlike the names of keys.
        const auto found = std::find(kActionNames.begin(), kActionNames.end(), action);
        if (found == kActionNames.end()) Refuse("unknown action " + Quoted(action));
        const NamedKey* key = FindKey(name);
        if (key == nullptr) Refuse("unknown key " + Quoted(name) + " for " + std::string(action));
        const auto index = static_cast<std::size_t>(found - kActionNames.begin());
        if (named[index]) Refuse(std::string(action) + " is given twice");
        named[index] = true;
        bindings.Bind(static_cast<Action>(index), *key);
        if (end == npos) return;
        at = end + 1;
    }
}

// Meant for the finished bindings, not for each pair: "left=Right,right=Left" has both actions on
// Right after its first pair, yet ends as a valid swap. Comparing addresses is enough because
// every key comes from the one table.
void CheckKeyBindings(const KeyBindings& bindings) {
    for (std::size_t a = 0; a < kActionCount; ++a)
        for (std::size_t b = a + 1; b < kActionCount; ++b)
            if (&bindings[static_cast<Action>(a)] == &bindings[static_cast<Action>(b)])
                Refuse("the key " + std::string(bindings[static_cast<Action>(a)].name) + " is both " +
                       std::string(kActionNames[a]) + " and " + std::string(kActionNames[b]));
}

std::string KeyNamesHelp() {
    std::string help = "  actions:";
    for (std::size_t i = 0; i < kActionCount; ++i) help += (i == 0 ? " " : ", ") + std::string(kActionNames[i]);
    help += "\n  keys (any case):";
    // The length of the last line so far, 18 for the heading above; from here column is kept in
    // step with what is appended.
    std::size_t column = help.size() - help.rfind('\n') - 1;
    std::string punctuation;
    bool first = true;
    for (const NamedKey& key : kKeys) {
        const char c = key.name[0];
        // Single characters other than letters and digits are set aside for the closing line,
        // where spaces part them; among the comma-separated names the comma key would be hard to
        // read.
        if (key.name.size() == 1 && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) {
            punctuation += ' ';
            punctuation.append(key.name);
            continue;
        }
        const std::string separator = first ? " " : ", ";
        first = false;
        // A line holds at most 92 characters before the comma that ends it when the list wraps;
        // the next starts at column 4, after its indent.
        if (column + separator.size() + key.name.size() > 92) {
            help += ",\n    ";
            column = 4;
        } else {
            help += separator;
            column += separator.size();
        }
        help += key.name;
        column += key.name.size();
    }
    help += "\n  and the keys that type" + punctuation + " (on a US layout)\n";
    return help;
}

} // namespace kelvane
