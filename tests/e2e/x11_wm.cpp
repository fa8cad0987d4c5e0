// kelvane-x11-wm: the part of a window manager that fullscreen needs, for the tests' bare Xvfb
// (which has no window manager at all). It announces itself the way EWMH window managers do
// (_NET_SUPPORTING_WM_CHECK, _NET_SUPPORTED), and handles _NET_WM_STATE_FULLSCREEN as they do:
// asked for, by a client message to the root window or in the _NET_WM_STATE property of a window
// being mapped, the window covers the whole screen; taken away, the window gets back the place
// and size it had. Nothing else: no frames, no focus, no stacking. Runs until it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <map>

namespace {

struct Geometry {
    int x, y;
    unsigned width, height;
};

Display* display;
Window root;
Atom wmState, fullscreenState;
std::map<Window, Geometry> windowed; // the windows in fullscreen, and what they had before

void SetFullscreen(Window w, bool on) {
    if (on) {
        if (windowed.count(w) == 0) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, w, &a) == 0) return;
            Window child;
            int x = 0, y = 0;
            XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
            windowed[w] = Geometry{x, y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height)};
        }
        const int screen = DefaultScreen(display);
        XMoveResizeWindow(display, w, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                          static_cast<unsigned>(DisplayHeight(display, screen)));
        XRaiseWindow(display, w);
        XChangeProperty(display, w, wmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&fullscreenState), 1);
    } else {
        const auto it = windowed.find(w);
        if (it != windowed.end()) {
            XMoveResizeWindow(display, w, it->second.x, it->second.y, it->second.width, it->second.height);
            windowed.erase(it);
        }
        XChangeProperty(display, w, wmState, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
    std::fprintf(stderr, "kelvane-x11-wm: window 0x%lx %s fullscreen\n", w, on ? "enters" : "leaves");
}

bool AsksForFullscreen(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool asks = false;
    if (XGetWindowProperty(display, w, wmState, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) asks = asks || atoms[i] == fullscreenState;
        XFree(data);
    }
    return asks;
}

} // namespace

int main() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kelvane-x11-wm: cannot open the display\n");
        return 1;
    }
    root = DefaultRootWindow(display);
    wmState = XInternAtom(display, "_NET_WM_STATE", False);
    fullscreenState = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);

    const Window self = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&self),
                    1);
    XChangeProperty(display, self, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&self),
                    1);
    XChangeProperty(display, self, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("kelvane-x11-wm"), 14);
    const Atom supported[] = {wmState, fullscreenState};
    XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    // Client messages to the root window are sent with the substructure masks; mapping shows here too.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::fprintf(stderr, "kelvane-x11-wm: ready\n");

    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ClientMessage && e.xclient.message_type == wmState) {
            // data: the action (0 remove, 1 add, 2 toggle), then one or two states.
            const long action = e.xclient.data.l[0];
            if (static_cast<Atom>(e.xclient.data.l[1]) != fullscreenState &&
                static_cast<Atom>(e.xclient.data.l[2]) != fullscreenState)
                continue;
            const Window w = e.xclient.window;
            SetFullscreen(w, action == 1 || (action == 2 && windowed.count(w) == 0));
        } else if (e.type == MapNotify && AsksForFullscreen(e.xmap.window)) {
            SetFullscreen(e.xmap.window, true);
        } else if (e.type == DestroyNotify) {
            windowed.erase(e.xdestroywindow.window);
        }
        XSync(display, False);
    }
}
