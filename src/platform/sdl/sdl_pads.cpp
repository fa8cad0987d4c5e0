/*
 * Keeps a map of open SDL controllers in step with plug and unplug events, and reads their current
 * state on request. HandleEvent changes the map; Poll and PollMenu turn each pad into a PadState
 * and merge the results, so several pads act as one. With no pad open, both return the defaults.
 */
#include "sdl_pads.hpp"

#include <SDL.h>

#include "host/pad_keys.hpp"

namespace kelvane {
namespace {

// An axis's position as a fraction of its travel, -1 .. 1.
float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    return static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
}

bool Held(SDL_GameController* pad, SDL_GameControllerButton button) {
    return SDL_GameControllerGetButton(pad, button) != 0;
}

} // namespace

SdlPads::SdlPads() : started_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}

// The pads are closed before the subsystem they belong to, which is shut down just if it had
// started.
SdlPads::~SdlPads() {
    for (const auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlPads::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // The event names the device's index; the pad is then known by its instance id.
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
            const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            // SDL counts the opens of a pad, so this close gives back the extra one and the pad in
            // the map stays open.
            if (pads_.count(id) != 0) SDL_GameControllerClose(pad); // already open
            else pads_[id] = pad;
        }
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        // On removal `which` is the instance id, not the device index it is on arrival, so it can
        // be looked up directly.
        const auto it = pads_.find(event.cdevice.which);
        if (it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
        }
    }
}

namespace {

// SDL names buttons by the Xbox layout: A is the bottom one, X the left, B the right.
PadState StateOf(SDL_GameController* pad) {
    PadState state;
    state.dpadLeft = Held(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    state.dpadRight = Held(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    state.dpadDown = Held(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    state.dpadUp = Held(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    state.stickX = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.stickY = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    state.south = Held(pad, SDL_CONTROLLER_BUTTON_A);
    state.west = Held(pad, SDL_CONTROLLER_BUTTON_X);
    state.east = Held(pad, SDL_CONTROLLER_BUTTON_B);
    state.start = Held(pad, SDL_CONTROLLER_BUTTON_START);
    return state;
}

} // namespace

PadMenuButtons SdlPads::PollMenu() const {
    PadMenuButtons held;
    for (const auto& [id, pad] : pads_) held = HeldByEither(held, MenuButtonsOf(StateOf(pad)));
    return held;
}

Keys SdlPads::Poll() const {
    Keys keys;
    for (const auto& [id, pad] : pads_) {
        const PadState state = StateOf(pad);
        keys = HeldByEither(keys, PadKeys(state));
    }
    return keys;
}

} // namespace kelvane
