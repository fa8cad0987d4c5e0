#include "sdl_platform.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include "host/file_io.hpp"
#include "game/view.hpp"

namespace kelvane {
namespace {

// Ctrl+C or SIGTERM while an error box shows: SDL shows the box from a process of its own, forked
// from this one, which would stay on the screen with this one gone. The signal goes to that
// process too (the children the system lists for this thread), then ends this one as it would
// have by default. Only calls that are safe in a signal handler.
extern "C" void EndWithTheBox(int signal) {
    char path[64] = "/proc/self/task/";
    std::size_t at = std::strlen(path);
    char digits[24];
    std::size_t n = 0;
    for (auto pid = static_cast<unsigned long>(getpid()); pid != 0 || n == 0; pid /= 10)
        digits[n++] = static_cast<char>('0' + pid % 10);
    while (n > 0) path[at++] = digits[--n];
    std::memcpy(path + at, "/children", 10);
    if (const int fd = open(path, O_RDONLY); fd >= 0) {
        char text[256];
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        long child = 0;
        for (ssize_t i = 0; i < got; ++i) {
            if (text[i] >= '0' && text[i] <= '9') {
                child = child * 10 + (text[i] - '0');
            } else {
                if (child > 0) kill(static_cast<pid_t>(child), signal);
                child = 0;
            }
        }
        if (child > 0) kill(static_cast<pid_t>(child), signal);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// ALSA's library writes its own lines on stderr when it finds no sound card, before SDL can tell
// us; the game's one line says it better. So its messages go nowhere: the library SDL loads for
// ALSA is this one, opened first, its error handler set to one that says nothing.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietenAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")); set != nullptr)
        set(QuietAlsa);
    // Kept open for the process's life: SDL opens the same library again and keeps the handler.
}

constexpr std::uint8_t kButtonFace = 240; // the window's own background, around the picture

// The keys are looked up by key code, so the keys that type the letters (Z and X by default) work
// on any layout; the arrows are the same on every layout.
bool KeyDown(const Uint8* state, int count, SDL_Keycode key) {
    const SDL_Scancode sc = SDL_GetScancodeFromKey(key);
    const int i = static_cast<int>(sc);
    return sc != SDL_SCANCODE_UNKNOWN && i < count && state[i] != 0;
}

// KELVANE_NO_MESSAGE_BOX set to a non-empty value other than 0 keeps start-up errors out of a
// message box (for unattended runs such as the tests, where nobody would click the box away).

} // namespace

void SdlPlatform::WindowDeleter::operator()(SDL_Window* w) const noexcept { SDL_DestroyWindow(w); }
void SdlPlatform::SurfaceDeleter::operator()(SDL_Surface* s) const noexcept { SDL_FreeSurface(s); }

SdlPlatform::SdlPlatform(PictureMode mode, bool fullscreen, const KeyBindings& keys) : desktop_(mode, keys) {
    // Present through the window's own framebuffer, with no GPU path in between: exact pixels,
    // enlarged (when they are) by whole numbers here, no vertical sync (the frame clock does the
    // pacing).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    videoOk_ = SDL_Init(SDL_INIT_VIDEO) == 0;
    pads_.emplace();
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
        const int scale = desktop_.mode().scale;
        window_.reset(SDL_CreateWindow(kWindowCaption, kWindowX, kWindowY, kViewWidth * scale, kViewHeight * scale,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
        // Asked for before the window is shown, fullscreen is how it first appears; leaving it
        // gives the window above.
        if (window_ && fullscreen) SetFullscreen(true);
    }
}

SdlPlatform::~SdlPlatform() {
    EndFrames();
    scaledSurface_.reset();
    picture_.reset();
    window_.reset();
    pads_.reset();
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
        pads_->HandleEvent(event);
        if (event.type == SDL_DROPFILE && event.drop.file != nullptr) {
            desktop_.NoteDroppedFile(PathFromUtf8(event.drop.file));
            SDL_free(event.drop.file);
        }
        // Alt+Enter, pressed (not held down and repeating): fullscreen on or off. The pause and
        // mute keys, pressed, with or without Alt.
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            if ((event.key.keysym.mod & KMOD_ALT) != 0 &&
                (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
                SetFullscreen(!desktop_.fullscreen());
            } else if (event.key.keysym.sym == desktop_.keys()[Action::Pause].sdlKey) {
                desktop_.NotePauseKey();
            } else if (event.key.keysym.sym == desktop_.keys()[Action::Mute].sdlKey) {
                desktop_.NoteMuteKey();
            } else {
                const SDL_Keycode pressed = event.key.keysym.sym;
                desktop_.NoteKeyPress([pressed](const NamedKey& key) { return key.sdlKey == pressed; });
            }
        }
    }
    return !quit;
}

std::optional<std::filesystem::path> SdlPlatform::TakeDroppedFile() { return desktop_.TakeDroppedFile(); }

bool SdlPlatform::TakePauseRequest() { return desktop_.TakePauseRequest(); }

std::vector<MenuCommand> SdlPlatform::TakeMenuCommands() {
    desktop_.NotePadMenuButtons(pads_->PollMenu());
    return desktop_.TakeMenuCommands();
}

void SdlPlatform::ShowMenu(bool open) { desktop_.ShowMenu(open); }
bool SdlPlatform::TakeMuteRequest() { return desktop_.TakeMuteRequest(); }

// 48,000 samples a second of 16-bit mono, queued (no callback): SDL converts them to what the
// device takes. The device's own buffer is 512 samples (10.7 ms); the queue in front of it holds
// one to three frames (SoundQueue).
void SdlPlatform::OpenSound() {
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportNotice(std::string("no sound device (") + SDL_GetError() + "): the game plays silently");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    sound_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sound_ == 0) {
        ReportNotice(std::string("no sound device (") + SDL_GetError() + "): the game plays silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(sound_, 0);
}

void SdlPlatform::QueueSound(std::span<const std::int16_t, kFrameSamples> samples) {
    if (sound_ == 0) return;
    const std::size_t queued = SDL_GetQueuedAudioSize(sound_) / sizeof(std::int16_t);
    const std::span<const std::int16_t> out = soundQueue_.Next(queued, samples);
    if (!out.empty()) SDL_QueueAudio(sound_, out.data(), static_cast<Uint32>(out.size_bytes()));
}

void SdlPlatform::EndFrames() {
    if (sound_ == 0) return;
    SDL_CloseAudioDevice(sound_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sound_ = 0;
}

void SdlPlatform::ShowRunTime(const std::string& text) {
    ReportNotice(text);
    const std::string& title = desktop_.ShowRunTime(text);
    if (window_) SDL_SetWindowTitle(window_.get(), title.c_str());
}

void SdlPlatform::ShowStage(const std::optional<std::string>& name) {
    const std::string& title = desktop_.ShowStage(name);
    if (window_) SDL_SetWindowTitle(window_.get(), title.c_str());
}

void SdlPlatform::ShowPaused(bool paused) {
    const std::string& title = desktop_.ShowPaused(paused);
    if (window_) SDL_SetWindowTitle(window_.get(), title.c_str());
}

void SdlPlatform::SetIcon(const Icon& icon) {
    if (!window_) return;
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                                          icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (surface) SDL_SetWindowIcon(window_.get(), surface.get()); // SDL keeps a copy
}

// Fullscreen is the desktop's own mode, taken over by the window: nothing of the screen's mode
// changes, and the window manager restores the window as it was when it ends. No mouse pointer
// over the picture in fullscreen.
void SdlPlatform::SetFullscreen(bool on) {
    if (!window_ || SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    desktop_.SetFullscreen(on);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

// Polled from SDL's keyboard state, which the event pump keeps up to date: the state as of the
// events handled so far.
Keys SdlPlatform::PollKeys() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return desktop_.SampleKeys([&](const NamedKey& key) { return KeyDown(state, count, key.sdlKey); }, pads_->Poll());
}

SDL_Surface* SdlPlatform::Wrap(const Bitmap& bitmap, SurfacePtr& surface, const std::uint8_t*& wrapped) {
    if (!surface || wrapped != bitmap.data() || surface->w != bitmap.width() || surface->h != bitmap.height()) {
        // Blue, green, red bytes, top-down rows, like the game's bitmaps; the surface wraps the
        // bitmap's own pixels.
        surface.reset(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(bitmap.data()), bitmap.width(),
                                                         bitmap.height(), 24, static_cast<int>(bitmap.stride()),
                                                         SDL_PIXELFORMAT_BGR24));
        wrapped = surface ? bitmap.data() : nullptr;
    }
    return surface.get();
}

// The picture at its place (top-left in the window, every pixel a scale x scale block; centred
// as large as it fits in fullscreen and with --fit); any other part of the client area in the
// window's background colour, or black in fullscreen and with --fit. The window's surface is
// asked for every time: after a resize it is a new one, of the new size.
void SdlPlatform::Present(const Bitmap& back) {
    SDL_Surface* target = SDL_GetWindowSurface(window_.get());
    if (target == nullptr) return; // nothing to draw on right now; the next frame tries again
    const Placement placement = desktop_.Place(target->w, target->h);
    const PictureLayout& at = placement.at;
    SDL_Surface* picture = nullptr;
    if (at.scale == 1) {
        picture = Wrap(back, picture_, pictureData_);
    } else {
        ScalePicture(back, at.scale, scaled_);
        picture = Wrap(scaled_, scaledSurface_, scaledData_);
    }
    if (picture == nullptr) return;

    const std::uint8_t around = placement.onBlack ? 0 : kButtonFace;
    const Uint32 colour = SDL_MapRGB(target->format, around, around, around);
    for (const AreaRect& side : BordersAround(at, target->w, target->h)) {
        const SDL_Rect rect{side.x, side.y, side.width, side.height};
        SDL_FillRect(target, &rect, colour);
    }
    SDL_Rect dst{at.x, at.y, at.width(), at.height()};
    SDL_BlitSurface(picture, nullptr, target, &dst);
    SDL_UpdateWindowSurface(window_.get());
}

// On stderr always, and in a message box when a display exists.
void SdlPlatform::ReportStartupError(const std::string& message) {
    std::fprintf(stderr, "kelvane: %s\n", message.c_str());
    std::fflush(stderr);
    if (window_ && MessageBoxesWanted()) {
        // SDL turns Ctrl+C and SIGTERM into a quit event, which nothing reads while the box is
        // shown: for that while they end the process and its box, as in any terminal program.
        const auto interrupt = std::signal(SIGINT, EndWithTheBox), terminate = std::signal(SIGTERM, EndWithTheBox);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kWindowCaption, WrapForMessageBox(message).c_str(), nullptr);
        std::signal(SIGINT, interrupt);
        std::signal(SIGTERM, terminate);
    }
}

void SdlPlatform::ReportUnplayableStage(const std::string& message) { ReportStartupError(message); }

bool SdlPlatform::BeginFrames() {
    if (!window_) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "kelvane: no display to open the game's window on (%s; DISPLAY is %s): run it in a "
                     "graphical session\n",
                     SDL_GetError(), display != nullptr && display[0] != '\0' ? display : "not set");
        return false;
    }
    OpenSound();
    SDL_ShowWindow(window_.get());
    return true;
}

} // namespace kelvane
