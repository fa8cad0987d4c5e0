// Game controllers in the Linux game, driven through SDL's virtual joystick (a pad of the common
// layout, mapped by SDL as a real one is): plugged in while the game runs, it plays; pulled out,
// it lets go of every key.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "sdl_platform.hpp"

using namespace kelvane;

namespace {

// Attaches a virtual controller to SDL, feeds it button and stick states, and checks which game
// keys the platform reports. Setting a state only stores it in the virtual device, so a pump must
// follow before the keys are polled. The steps share one pad and run in order, each starting from
// whatever the earlier ones left held.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        // A negative index means the attach failed; joystick_ then stays null, which is what ok()
        // reports.
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return joystick_ != nullptr; }
    void Button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Axis(SDL_GameControllerAxis a, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, a, value); }
    // Runs once at most: the null check makes the destructor's call harmless after a test has
    // already pulled the pad out.
    void Unplug() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(index_);
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace

TEST(SdlPads, AVirtualPadPluggedInPlaysAndPulledOutLetsGo) {
    // No display needed; a window without focus still hears the pad.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Both variables are set before the platform is built, so that SDL finds them when it starts.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    SdlPlatform platform;
    VirtualPad pad;
    // Stops here on failure, since the steps would otherwise pass a null joystick to SDL.
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    platform.PumpEvents();
    EXPECT_EQ(platform.PollKeys(), Keys{});

    // Keys are the whole expected state after the step, not the change: "and west" expects Z as
    // well as X because south is still down.
    struct Step {
        const char* what;
        void (*press)(VirtualPad&);
        Keys keys; // Left, Right, Down, Z, X
    } steps[] = {
        {"south", [](VirtualPad& p) { p.Button(SDL_CONTROLLER_BUTTON_A, true); },
         Keys{false, false, false, true, false}},
        {"and west", [](VirtualPad& p) { p.Button(SDL_CONTROLLER_BUTTON_X, true); },
         Keys{false, false, false, true, true}},
        {"both let go, D-pad right",
         [](VirtualPad& p) {
             p.Button(SDL_CONTROLLER_BUTTON_A, false);
             p.Button(SDL_CONTROLLER_BUTTON_X, false);
             p.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
         },
         Keys{false, true, false, false, false}},
        {"D-pad let go, stick full left and down",
         [](VirtualPad& p) {
             p.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
             p.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
             // SDL's vertical axis grows downwards, so 32767 is full down. It stays there through
             // the next step, where -11000 of -32768 is too little for Left but Down remains.
             p.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
         },
         Keys{true, false, true, false, false}},
        {"stick a third of the way left", [](VirtualPad& p) { p.Axis(SDL_CONTROLLER_AXIS_LEFTX, -11000); },
         Keys{false, false, true, false, false}},
        {"the other face buttons do nothing",
         [](VirtualPad& p) {
             // Centres only the vertical axis; the horizontal one is still at -11000, and still
             // must not count as Left.
             p.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
             p.Button(SDL_CONTROLLER_BUTTON_B, true);
             p.Button(SDL_CONTROLLER_BUTTON_Y, true);
         },
         Keys{}},
        {"south, then the pad is pulled out",
         [](VirtualPad& p) {
             p.Button(SDL_CONTROLLER_BUTTON_A, true);
             p.Unplug();
         },
         Keys{}},
    };
    for (const Step& step : steps) {
        step.press(pad);
        platform.PumpEvents();
        EXPECT_EQ(platform.PollKeys(), step.keys) << step.what;
    }
}
