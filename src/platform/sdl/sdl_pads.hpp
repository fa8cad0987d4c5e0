#pragma once
// The game controllers on Linux: opened as they are plugged in (those already there arrive as
// plugged in when SDL starts them), closed as they are pulled out, and read through the one
// mapping every host shares (host/pad_keys.hpp).
#include <map>

#include "game/keys.hpp"
#include "host/pad_keys.hpp"

union SDL_Event;
struct _SDL_GameController;

namespace kelvane {

class SdlPads {
public:
    // Starts SDL's game controller support; without it there are simply no pads.
    SdlPads();
    // Closes every pad; must run before SDL_Quit.
    ~SdlPads();
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;

    // A pad plugged in or pulled out.
    void HandleEvent(const SDL_Event& event);
    // What the pads hold together, as the game's keys, from SDL's state as of the events handled.
    Keys Poll() const;
    // The stage menu's buttons they hold together.
    PadMenuButtons PollMenu() const;

private:
    bool started_ = false;
    std::map<int, _SDL_GameController*> pads_; // by SDL's joystick instance id
};

} // namespace kelvane
