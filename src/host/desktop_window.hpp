#pragma once
// What a desktop game window holds, whichever system draws it (SDL on Linux, Win32 on Windows):
// its caption and first place, its title, how it shows the picture (--scale, --fit, fullscreen)
// and what it fills around it, the pause key and the file dropped on it until the loop takes
// them, and the five keys read through the player's bindings. Standard C++ only: a backend keeps
// one DesktopWindow and does the drawing, the events and the system's calls itself.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/keys.hpp"
#include "host/key_names.hpp"
#include "host/menu_command.hpp"
#include "host/pad_keys.hpp"
#include "host/picture_layout.hpp"

namespace kelvane {

// The window's caption, and where its outer top-left corner first goes on the desktop.
inline constexpr char kWindowCaption[] = "Kelvane";
inline constexpr int kWindowX = 222;
inline constexpr int kWindowY = 124;

// A rectangle in a client area: its top-left corner and its size, in device pixels.
struct AreaRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const AreaRect&, const AreaRect&) = default;
};

// What a placed picture leaves of a client area, at most four rectangles in this order: above
// it and below it the area's whole width, left and right of it along its rows. Each is cut to
// the area, and an empty one is left out, so they never overlap the picture or each other, and
// with the picture's visible part they cover the area exactly.
struct Borders {
    std::array<AreaRect, 4> rects{};
    std::size_t count = 0;
    const AreaRect* begin() const noexcept { return rects.data(); }
    const AreaRect* end() const noexcept { return rects.data() + count; }
};
Borders BordersAround(const PictureLayout& at, int width, int height) noexcept;

// Whether errors go in message boxes: not when KELVANE_NO_MESSAGE_BOX is set to anything but ""
// or "0" (unattended runs such as the tests, where nobody would click a box away).
bool MessageBoxesWanted();

// The widest line of a message box, in characters: about 600 pixels in the boxes' fonts, well
// inside the smallest screen the game supports (1024 x 768).
inline constexpr std::size_t kMessageBoxColumns = 80;
// A message for a message box, in lines of at most `columns` characters, broken at spaces; a word
// longer than a line (a long path) is cut where the line ends. A box grows with its longest line,
// and one long line would run off the screen at both ends.
std::string WrapForMessageBox(std::string_view message, std::size_t columns = kMessageBoxColumns);

// The stage menu's command of a key under these bindings (`isKey`: whether a bound key is the one
// pressed): the menu action's key opens and closes it; Escape closes it; Up and Down (the arrows,
// or the down action's key) choose; Return or the jump action's key plays. None for any other.
template <class IsKey> std::optional<MenuCommand> MenuCommandOfKey(const KeyBindings& keys, IsKey&& isKey) {
    if (isKey(keys[Action::Menu])) return MenuCommand::Toggle;
    if (isKey(*FindKey("Escape"))) return MenuCommand::Close;
    if (isKey(*FindKey("Up"))) return MenuCommand::Up;
    if (isKey(*FindKey("Down")) || isKey(keys[Action::Down])) return MenuCommand::Down;
    if (isKey(*FindKey("Return")) || isKey(keys[Action::Jump])) return MenuCommand::Choose;
    return std::nullopt;
}

// The key the stage menu's hint names for playing: the jump action's, when that key plays in the
// menu (another command may come first: jump bound to Escape closes it), else Enter, which does
// unless the menu key is on it; none when no key plays (a pad's button still does).
std::string MenuPlayKeyName(const KeyBindings& keys);

class DesktopWindow {
public:
    // A window for --scale (below 1 counts as 1) and --fit, the actions on `keys`; not in
    // fullscreen, not paused, titled with the caption alone.
    DesktopWindow(PictureMode mode, const KeyBindings& keys);

    const PictureMode& mode() const noexcept { return mode_; }
    const KeyBindings& keys() const noexcept { return keys_; }

    // Whether the window covers its screen now, as the backend has switched it.
    bool fullscreen() const noexcept { return fullscreen_; }
    void SetFullscreen(bool on) noexcept { fullscreen_ = on; }
    // Where the picture goes in a client area of width x height now, and what colour surrounds it.
    Placement Place(int width, int height) const noexcept;
    // Whether whatever the picture leaves of the client area is black (fullscreen, --fit, --scale
    // of 2 or more) rather than the window's own background: Place's onBlack, at any size.
    bool OnBlack() const noexcept { return fullscreen_ || mode_.fit || mode_.scale > 1; }

    // The title: the caption, then " - " and the name of the player's stage that plays (none on
    // the game's own), then " - Paused" while the game is paused, else " - " and the last run time
    // shown on that stage, if any: "Kelvane", "Kelvane - Paused", "Kelvane - Crawlway - goal in
    // ...". A stage that starts puts by the last stage's run time. Each change returns the title
    // to show now. Keys pressed while the game is paused count for no frame.
    const std::string& Title() const noexcept { return title_; }
    const std::string& ShowStage(const std::optional<std::string>& name);
    const std::string& ShowRunTime(std::string_view text);
    const std::string& ShowPaused(bool paused);

    // The pause key pressed (not repeating): noted until the loop takes it. Pressed twice before
    // that, it still counts once.
    void NotePauseKey() noexcept { pauseRequested_ = true; }
    bool TakePauseRequest() noexcept;
    // The mute key likewise.
    void NoteMuteKey() noexcept { muteRequested_ = true; }
    bool TakeMuteRequest() noexcept { return std::exchange(muteRequested_, false); }
    // A file dropped on the window: the last one is kept until the loop takes it.
    void NoteDroppedFile(std::filesystem::path file) { dropped_ = std::move(file); }
    std::optional<std::filesystem::path> TakeDroppedFile() noexcept;

    // A key pressed, as the backend's event tells it (`isKey`: whether a bound key is the one
    // pressed, by its code there): the action's key counts as held in the next frame's keys, even
    // when it is let go before that frame, so that a tap quicker than a frame is never lost. It
    // is a command for the stage menu as well (MenuCommandOf), noted until the loop takes it.
    // While the menu is open a key counts for the menu alone.
    template <class IsKey> void NoteKeyPress(IsKey&& isKey) {
        const auto is = [&](const NamedKey& key) { return isKey(key); };
        if (const std::optional<MenuCommand> command = MenuCommandOf(is)) menuCommands_.push_back(*command);
        if (!menuOpen_) tapped_ = HeldByEither(tapped_, KeysOf(is));
    }
    // The menu's command of a key: the menu action's key opens and closes it; Escape closes it;
    // Up and Down (the arrows, or the down action's key) choose; Return or the jump action's key
    // plays. None for any other key.
    template <class IsKey> std::optional<MenuCommand> MenuCommandOf(IsKey&& isKey) const {
        return MenuCommandOfKey(keys_, isKey);
    }
    // The pads' menu buttons as they are held now: each one newly pressed since the last call is a
    // command, in the order up, down, choose, close, toggle.
    void NotePadMenuButtons(const PadMenuButtons& held);
    // The menu's commands noted since the last call, in the order they came.
    std::vector<MenuCommand> TakeMenuCommands();
    // The menu has opened or closed: while it is open no key counts for the game, and the keys
    // tapped before it opened are forgotten.
    void ShowMenu(bool open) noexcept;

    // The five keys of the frame: each action's key as the keyboard holds it now (`isDown`, the
    // backend's look at its keyboard by the key's code there), or pressed since the last frame,
    // together with the pads' `pads`. The pause and mute keys are no keys of the frame.
    template <class IsDown> Keys SampleKeys(IsDown&& isDown, const Keys& pads) {
        const Keys held = HeldByEither(KeysOf(isDown), std::exchange(tapped_, Keys{}));
        return HeldByEither(held, pads);
    }

private:
    void Retitle();
    // Each action's key as `has` says of it.
    template <class Has> Keys KeysOf(Has&& has) const {
        Keys keys;
        keys.Left = has(keys_[Action::Left]);
        keys.Right = has(keys_[Action::Right]);
        keys.Down = has(keys_[Action::Down]);
        keys.Z = has(keys_[Action::Jump]);
        keys.X = has(keys_[Action::Fire]);
        return keys;
    }

    PictureMode mode_;
    KeyBindings keys_;
    bool fullscreen_ = false;
    bool paused_ = false;
    std::optional<std::string> stage_; // the name of the player's stage that plays
    std::string runTime_;              // the last run time shown on it; empty before any
    std::string title_;                // what the title says now
    bool pauseRequested_ = false;
    bool muteRequested_ = false;
    Keys tapped_; // the actions' keys pressed since the last frame's keys
    bool menuOpen_ = false;
    std::vector<MenuCommand> menuCommands_;
    PadMenuButtons padMenuHeld_;
    std::optional<std::filesystem::path> dropped_;
};

} // namespace kelvane
