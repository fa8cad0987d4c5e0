#pragma once
// What the player asks of the stage menu (host/stage_menu.hpp), whichever key or button it came
// from.
namespace kelvane {

enum class MenuCommand {
    Toggle, // the menu key or a pad's Start: opens the menu, or closes it when open
    Up,
    Down,
    Choose, // plays the stage chosen
    Close,  // Escape (when it is not the menu key) or a pad's east button
};

} // namespace kelvane
