#pragma once
// The player's own keys (kelvane --keys): the keys a desktop host can give the game's actions, by
// the names SDL gives them ("A", "Space", "Left Shift", "Keypad 5"), each with the code every
// desktop host reads it by: SDL's key code on Linux and the virtual key on Windows. One table for
// both, so a name means the same key everywhere. The actions feed the same five keys of the frame
// as the default keys do (pause and the menu stop the frames, mute the sound), so movies and replays never see the
// names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvane {

enum class Action { Left, Right, Down, Jump, Fire, Pause, Menu, Mute };
inline constexpr std::size_t kActionCount = 8;
// The actions' names on the command line, in the order of Action.
inline constexpr std::array<std::string_view, kActionCount> kActionNames = {"left", "right", "down", "jump",
                                                                            "fire", "pause", "menu", "mute"};

struct NamedKey {
    std::string_view name;   // as SDL_GetKeyName gives it
    std::int32_t sdlKey;     // SDL_Keycode (layout-mapped: the key that types it)
    std::uint8_t virtualKey; // Windows' VK_ code
};

// Every key a player may name, letters first; the alt keys are left out (on Windows they open
// the window's menu, and Alt+Enter is fullscreen).
std::span<const NamedKey> NamedKeys() noexcept;
// The key with that name, whatever the case of its letters; nullptr when there is none.
const NamedKey* FindKey(std::string_view name) noexcept;

// Which key does each action. By default the game's own: the arrows, Z, X, P to pause, Escape for
// the stage menu and M to mute.
class KeyBindings {
public:
    KeyBindings();
    const NamedKey& operator[](Action action) const noexcept { return *keys_[static_cast<std::size_t>(action)]; }
    void Bind(Action action, const NamedKey& key) noexcept { keys_[static_cast<std::size_t>(action)] = &key; }
    friend bool operator==(const KeyBindings&, const KeyBindings&) = default;

private:
    std::array<const NamedKey*, kActionCount> keys_;
};

// Reads the value of --keys, "ACTION=KEY" pairs split by commas ("left=a,jump=Space"; the comma
// key is "fire=,"), onto `bindings`: the actions not named keep their keys. An unknown action or
// key name, a pair without '=', or one action named twice raises UsageError, which lists the
// names. A key that ends up doing two actions is CheckKeyBindings' to find.
void ReadKeyBindings(std::string_view text, KeyBindings& bindings);
// Raises UsageError when one key does two actions: 'the key Z is both left and jump', with the
// names listed.
void CheckKeyBindings(const KeyBindings& bindings);

// The actions and the key names, as the errors of --keys list them (lines ending in '\n').
std::string KeyNamesHelp();

} // namespace kelvane
