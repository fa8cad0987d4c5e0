#include "sdl_platform.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "stage.hpp"

namespace kelvane {
namespace {

constexpr const char* kCaption = "Kelvane";
constexpr int kWindowX = 222;
constexpr int kWindowY = 124;
constexpr std::uint8_t kButtonFace = 240; // the window's own background, around the picture

// The letters are looked up by key code, so the keys that type Z and X work on any layout; the
// arrows are the same on every layout.
bool KeyDown(const Uint8* state, int count, SDL_Keycode key) {
    const SDL_Scancode sc = SDL_GetScancodeFromKey(key);
    const int i = static_cast<int>(sc);
    return sc != SDL_SCANCODE_UNKNOWN && i < count && state[i] != 0;
}

// KELVANE_NO_MESSAGE_BOX set to a non-empty value other than 0 keeps start-up errors out of a
// message box (for unattended runs such as the tests, where nobody would click the box away).
bool MessageBoxWanted() {
    const char* quiet = std::getenv("KELVANE_NO_MESSAGE_BOX");
    return quiet == nullptr || quiet[0] == '\0' || std::strcmp(quiet, "0") == 0;
}

} // namespace

void SdlPlatform::WindowDeleter::operator()(SDL_Window* w) const noexcept { SDL_DestroyWindow(w); }
void SdlPlatform::SurfaceDeleter::operator()(SDL_Surface* s) const noexcept { SDL_FreeSurface(s); }

SdlPlatform::SdlPlatform() {
    // Present through the window's own framebuffer, with no GPU path in between: exact pixels, no
    // scaling, no vertical sync (the frame clock does the pacing).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    videoOk_ = SDL_Init(SDL_INIT_VIDEO) == 0;
    // With no display SDL falls back to drivers that draw nowhere; unless someone asked for one
    // of those by name, that means there is no display.
    if (videoOk_ && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_SetError("no video device: only the '%s' driver could start", driver);
            videoOk_ = false;
        }
    }
    if (videoOk_) {
        window_.reset(SDL_CreateWindow(kCaption, kWindowX, kWindowY, kViewWidth, kViewHeight,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
    }
}

SdlPlatform::~SdlPlatform() {
    picture_.reset();
    window_.reset();
    SDL_Quit();
}

// The counter and sleeps of the frame clock. Sleep(0) yields the processor; Sleep(1) sleeps a
// millisecond (the kernel's timers are fine-grained already: nothing to request at start-up).
std::int64_t SdlPlatform::QueryFrequency() { return static_cast<std::int64_t>(SDL_GetPerformanceFrequency()); }
std::int64_t SdlPlatform::QueryCounter() { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }
void SdlPlatform::Sleep(std::uint32_t milliseconds) {
    if (milliseconds == 0) std::this_thread::yield();
    else SDL_Delay(milliseconds);
}

bool SdlPlatform::PumpEvents() {
    // Covered or resized areas need nothing here: the next frame redraws the whole picture.
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) quit = true;
    }
    return !quit;
}

// Polled from SDL's keyboard state, which the event pump keeps up to date: the state as of the
// events handled so far.
Keys SdlPlatform::PollKeys() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    Keys keys;
    keys.Left = KeyDown(state, count, SDLK_LEFT);
    keys.Right = KeyDown(state, count, SDLK_RIGHT);
    keys.Down = KeyDown(state, count, SDLK_DOWN);
    keys.Z = KeyDown(state, count, SDLK_z);
    keys.X = KeyDown(state, count, SDLK_x);
    return keys;
}

// Copies the back buffer unscaled to the client area's top-left corner and fills any larger
// client area around it with the window's background colour.
void SdlPlatform::Present(const Bitmap& back) {
    if (!picture_ || pictureData_ != back.data()) {
        // The back buffer as an SDL surface (blue, green, red bytes, top-down rows); it wraps the
        // game's own pixels.
        picture_.reset(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(back.data()), back.width(),
                                                          back.height(), 24, static_cast<int>(back.stride()),
                                                          SDL_PIXELFORMAT_BGR24));
        pictureData_ = picture_ ? back.data() : nullptr;
        if (!picture_) return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_.get());
    if (target == nullptr) return; // nothing to draw on right now; the next frame tries again
    if (target->w > kViewWidth || target->h > kViewHeight) {
        const Uint32 face = SDL_MapRGB(target->format, kButtonFace, kButtonFace, kButtonFace);
        if (target->w > kViewWidth) {
            const SDL_Rect right{kViewWidth, 0, target->w - kViewWidth, target->h};
            SDL_FillRect(target, &right, face);
        }
        if (target->h > kViewHeight) {
            const SDL_Rect below{0, kViewHeight, kViewWidth, target->h - kViewHeight};
            SDL_FillRect(target, &below, face);
        }
    }
    SDL_Rect at{0, 0, kViewWidth, kViewHeight};
    SDL_BlitSurface(picture_.get(), nullptr, target, &at);
    SDL_UpdateWindowSurface(window_.get());
}

// On stderr always, and in a message box when a display exists.
void SdlPlatform::ReportStartupError(const std::string& message) {
    std::fprintf(stderr, "kelvane: %s\n", message.c_str());
    std::fflush(stderr);
    if (window_ && MessageBoxWanted()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaption, message.c_str(), nullptr);
    }
}

bool SdlPlatform::BeginFrames() {
    if (!window_) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "kelvane: no display to open the game's window on (%s; DISPLAY is %s): run it in a "
                     "graphical session\n",
                     SDL_GetError(), display != nullptr && display[0] != '\0' ? display : "not set");
        return false;
    }
    SDL_ShowWindow(window_.get());
    return true;
}

} // namespace kelvane
