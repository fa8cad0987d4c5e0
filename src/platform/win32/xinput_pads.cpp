/*
 * Gathers the first four XInput slots into one set of game keys and one set of menu buttons. Poll
 * produces both in a single pass, returning the keys and keeping the menu buttons for PollMenu.
 * Since PollMenu may poll by itself, either call can advance the empty slots' countdowns.
 */
#include "xinput_pads.hpp"

#include <xinput.h>

#include "host/pad_keys.hpp"

namespace kelvane {

XInputPads::XInputPads() {
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
        library_ = LoadLibraryW(name);
        if (library_ != nullptr) break;
    }
    // getState_ then stays null, and Poll reports nothing held.
    if (library_ == nullptr) return;
    // Through a function type of no arguments, as a FARPROC must be cast to another.
    const FARPROC proc = GetProcAddress(library_, "XInputGetState");
    getState_ = reinterpret_cast<GetState>(reinterpret_cast<void (*)()>(proc));
}

XInputPads::~XInputPads() {
    if (library_ != nullptr) FreeLibrary(library_);
}

PadMenuButtons XInputPads::PollMenu() {
    if (GetTickCount64() - lastPoll_ >= 16) Poll();
    return menu_;
}

Keys XInputPads::Poll() {
    Keys keys;
    lastPoll_ = GetTickCount64();
    menu_ = PadMenuButtons{};
    if (getState_ == nullptr) return keys;
    for (DWORD slot = 0; slot < waits_.size(); ++slot) {
        int& wait = waits_[slot];
        // A failed read sets 60, the next 60 polls only count down, and the 61st asks again. Each
        // slot waits separately, so an empty one never delays a connected pad.
        if (wait > 0) {
            --wait;
            continue;
        }
        XINPUT_STATE state{};
        if (getState_(slot, &state) != ERROR_SUCCESS) {
            wait = kEmptySlotWait;
            continue;
        }
        const XINPUT_GAMEPAD& pad = state.Gamepad;
        PadState held;
        held.dpadLeft = (pad.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) != 0;
        held.dpadRight = (pad.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
        held.dpadDown = (pad.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
        held.dpadUp = (pad.wButtons & XINPUT_GAMEPAD_DPAD_UP) != 0;
        // The stick's range is -32768..32767, so full left comes out slightly beyond -1.
        held.stickX = static_cast<float>(pad.sThumbLX) / 32767.0f;
        held.stickY = -static_cast<float>(pad.sThumbLY) / 32767.0f; // XInput's y grows upwards
        held.south = (pad.wButtons & XINPUT_GAMEPAD_A) != 0;
        held.west = (pad.wButtons & XINPUT_GAMEPAD_X) != 0;
        held.east = (pad.wButtons & XINPUT_GAMEPAD_B) != 0;
        held.start = (pad.wButtons & XINPUT_GAMEPAD_START) != 0;
        keys = HeldByEither(keys, PadKeys(held));
        menu_ = HeldByEither(menu_, MenuButtonsOf(held));
    }
    return keys;
}

} // namespace kelvane
