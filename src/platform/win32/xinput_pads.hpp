#pragma once
// Game controllers on Windows through XInput, loaded when the game starts (xinput1_4.dll, else
// xinput9_1_0.dll): without either, or without a pad, the pads hold nothing. Read through the one
// mapping every host shares (host/pad_keys.hpp).
#include <windows.h>

#include <array>

#include "game/keys.hpp"
#include "host/pad_keys.hpp"

namespace kelvane {

class XInputPads {
public:
    XInputPads();
    ~XInputPads();
    XInputPads(const XInputPads&) = delete;
    XInputPads& operator=(const XInputPads&) = delete;

    // What the pads hold together, as the game's keys.
    Keys Poll();
    // The stage menu's buttons the pads hold, as of a poll at most a frame's time ago (polled
    // again here when the last is older: no frame polls while the menu is open).
    PadMenuButtons PollMenu();

private:
    using GetState = DWORD(WINAPI*)(DWORD, void*);
    HMODULE library_ = nullptr;
    GetState getState_ = nullptr;
    // Asking after an empty slot is slow on some systems: one found empty is asked again only
    // after this many polls (about a second), so a pad plugged in is found within a second.
    static constexpr int kEmptySlotWait = 60;
    std::array<int, 4> waits_{};
    PadMenuButtons menu_;
    ULONGLONG lastPoll_ = 0; // GetTickCount64's milliseconds
};

} // namespace kelvane
