#include "sdl_shell.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "exe_path.hpp"
#include "file_io.hpp"
#include "frame_clock.hpp"
#include "game.hpp"
#include "keys.hpp"
#include "stage.hpp"

namespace kelvane {
namespace {

constexpr const char* kCaption = "Kelvane";
constexpr int kWindowX = 222;
constexpr int kWindowY = 124;
constexpr std::uint8_t kButtonFace = 240; // the window's own background, around the picture

// The counter and sleeps of the frame clock. Sleep(0) yields the processor; Sleep(1) sleeps a
// millisecond (the kernel's timers are fine-grained already: nothing to request at start-up).
class SdlClock final : public ClockPlatform {
public:
    std::int64_t QueryFrequency() override { return static_cast<std::int64_t>(SDL_GetPerformanceFrequency()); }
    std::int64_t QueryCounter() override { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }
    void Sleep(std::uint32_t milliseconds) override {
        if (milliseconds == 0) {
            std::this_thread::yield();
        } else {
            SDL_Delay(milliseconds);
        }
    }
};

// The keys are polled once per frame from SDL's keyboard state, which the event pump keeps up
// to date (like GetKeyState on Windows: the state as of the messages handled so far). The
// letters are looked up by key code, so the keys that type Z and X work on any layout; the
// arrows are the same on every layout.
bool KeyDown(const Uint8* state, int count, SDL_Keycode key) {
    const SDL_Scancode sc = SDL_GetScancodeFromKey(key);
    const int i = static_cast<int>(sc);
    return sc != SDL_SCANCODE_UNKNOWN && i < count && state[i] != 0;
}

Keys PollKeys() {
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

// A start-up error: on stderr always, and in a message box when a display exists, unless
// KELVANE_NO_MESSAGE_BOX is set to a non-empty value other than 0 (for unattended runs such as
// the tests, where nobody would click the box away).
void ReportStartupError(const std::string& message, bool haveDisplay) {
    std::fprintf(stderr, "kelvane: %s\n", message.c_str());
    std::fflush(stderr);
    const char* quiet = std::getenv("KELVANE_NO_MESSAGE_BOX");
    const bool boxWanted = quiet == nullptr || quiet[0] == '\0' || std::strcmp(quiet, "0") == 0;
    if (haveDisplay && boxWanted) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaption, message.c_str(), nullptr);
    }
}

struct SdlVideo {
    bool ok = false;
    SdlVideo() {
        // Present through the window's own framebuffer, with no GPU path in between: exact
        // pixels, no scaling, no vertical sync (the frame clock does the pacing).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ok = SDL_Init(SDL_INIT_VIDEO) == 0;
        // With no display SDL falls back to drivers that draw nowhere; unless someone asked for
        // one of those by name, that means there is no display.
        if (ok && std::getenv("SDL_VIDEODRIVER") == nullptr) {
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
                SDL_SetError("no video device: only the '%s' driver could start", driver);
                ok = false;
            }
        }
    }
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const noexcept { SDL_DestroyWindow(w); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const noexcept { SDL_FreeSurface(s); }
};

// Copies the back buffer unscaled to the client area's top-left corner and fills any larger
// client area around it with the window's background colour.
void Present(SDL_Window* window, SDL_Surface* picture) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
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
    SDL_BlitSurface(picture, nullptr, target, &at);
    SDL_UpdateWindowSurface(window);
}

} // namespace

int RunSdlShell(const ShellHooks& hooks) {
    SdlVideo video;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    if (video.ok) {
        // Hidden until start-up has finished.
        window.reset(SDL_CreateWindow(kCaption, kWindowX, kWindowY, kViewWidth, kViewHeight,
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
    }
    const bool haveDisplay = window != nullptr;

    // Start-up: the data directory next to the executable, then the whole world.
    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>(DataDirectory());
    } catch (const std::exception& e) {
        ReportStartupError(e.what(), haveDisplay);
        return 1;
    }
    if (!haveDisplay) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "kelvane: no display to open the game's window on (%s; DISPLAY is %s): run it "
                     "in a graphical session\n",
                     SDL_GetError(), display != nullptr && display[0] != '\0' ? display : "not set");
        return 1;
    }

    // The back buffer as an SDL surface (blue, green, red bytes, rows of 768 bytes, top-down);
    // it wraps the game's own pixels, which stay where they are for the game's lifetime.
    const Bitmap& back = game->BackBuffer();
    std::unique_ptr<SDL_Surface, SurfaceDeleter> picture(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(back.data()), back.width(), back.height(), 24,
        static_cast<int>(back.stride()), SDL_PIXELFORMAT_BGR24));
    if (!picture) {
        ReportStartupError(std::string("cannot set up the picture: ") + SDL_GetError(), haveDisplay);
        return 1;
    }

    SDL_ShowWindow(window.get());

    SdlClock platform;
    FrameClock clock;
    const std::function<void()> renderFrame = [&] {
        game->StepFrame(PollKeys());
        Present(window.get(), picture.get());
        if (hooks.afterFrame) hooks.afterFrame();
    };
    bool done = false;
    for (;;) {
        // Every waiting event first; covered or resized areas need nothing here, as the next
        // frame redraws the whole picture.
        bool quit = false;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) quit = true;
        }
        if (quit || (hooks.keepGoing && !hooks.keepGoing())) break;
        clock.Idle(platform, renderFrame, done);
    }

    // Shutdown in reverse order of start-up.
    picture.reset();
    game.reset();
    window.reset();
    return 0;
}

} // namespace kelvane
