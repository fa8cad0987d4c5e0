// kelvane-x11-picture: what the window tests wait for, looked at in one process rather than by a
// screenshot tool, an image converter and a hash tool started again and again.
//
//   kelvane-x11-picture hash [--scale S] BMP...
//       "HASH FILE" for each 256x224 24-bit bottom-up BMP (kelvane-replay's snapshots): the hash
//       of its picture with every pixel made an S x S block.
//   kelvane-x11-picture find CAPTION SECONDS [--pid PID] [--not-size WxH]
//       Waits for a viewable window with that caption (and any size but WxH); prints its id.
//       Fails at once when process PID has ended.
//   kelvane-x11-picture size WINDOW WxH SECONDS [--at X,Y]
//       Waits until the window is WxH (and its top-left corner at X,Y on the screen).
//   kelvane-x11-picture picture WINDOW SECONDS [--scale S] [--at X,Y] [--in FILE | --not-in FILE]
//                               [--around #RRGGBB] [--save FILE]
//       Waits until the window's picture (256x224 pictures pixels of S x S, its top-left corner
//       at X,Y in the window) has a hash listed in FILE (the first word of each line), or, with
//       --not-in, one not listed there; and, with --around, every other pixel of the window has
//       that colour. Prints the hash. With neither FILE the first picture the window shows does.
//       --save writes what the window showed last (a binary PPM) when the wait fails.
// The hashes of a window's picture and of a BMP's are the same when their pixels are. Exit
// status 1 when a wait fails (stderr says what was seen last), 2 on a usage error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The four commands share two pieces: an FNV hash over top-down R, G, B rows, and a poll loop that
// repeats one check until it holds or time runs out. Snapshots are hashed from disk with their
// pixels repeated, windows from what the X server returns, so the two results can be compared as
// text. The window commands parse their arguments first, then open the display, poll, close it and
// report. X errors do not end the process: a handler sets a shared flag, which the size and
// picture checks clear before their requests and read after them.
constexpr int kWidth = 256;
constexpr int kHeight = 224;
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Callers rely on this never returning: they go on to use pointers and values that would be
// invalid after a failed check.
[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "kelvane-x11-picture: %s\n", why);
    std::fprintf(
        stderr, "usage: kelvane-x11-picture hash [--scale S] BMP...\n"
                "       kelvane-x11-picture find CAPTION SECONDS [--pid PID] [--not-size WxH]\n"
                "       kelvane-x11-picture size WINDOW WxH SECONDS [--at X,Y]\n"
                "       kelvane-x11-picture picture WINDOW SECONDS [--scale S] [--at X,Y] [--in FILE | --not-in FILE]\n"
                "                                   [--around #RRGGBB] [--save FILE]\n");
    std::exit(2);
}

// FNV-1a, 64 bits, over top-down rows of R, G, B bytes at screen size.
struct Hash {
    // The state starts at the FNV offset basis, and each byte is xored in before the
    // multiplication. The result therefore depends on byte order, so both users must feed rows,
    // pixels and channels in the same sequence.
    std::uint64_t value = 0xcbf29ce484222325ull;
    void Add(std::uint8_t byte) { value = (value ^ byte) * 0x100000001b3ull; }
    std::string Hex() const {
        // Sixteen hex digits and the terminating zero. The zero padding keeps the text at a fixed
        // width, which matters because hashes are compared as strings.
        char text[17];
        std::snprintf(text, sizeof text, "%016" PRIx64, value);
        return text;
    }
};

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so 010 is 8. Text with
// no digits, or with anything left after the number, ends in Usage.
long Number(const char* text, const char* what) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 0);
    if (end == text || *end != '\0') Usage((std::string("bad ") + what + ": " + text).c_str());
    return n;
}

// Splits at the first separator and parses both halves with Number, so 256x224 gives 256 and 224.
// With x as separator the first half cannot be hexadecimal: 0x10x5 splits into 0 and 10x5, and the
// second is refused.
std::pair<int, int> Pair(const char* text, char separator, const char* what) {
    const char* at = std::strchr(text, separator);
    if (at == nullptr) Usage((std::string("bad ") + what + ": " + text).c_str());
    const std::string first(text, at);
    return {static_cast<int>(Number(first.c_str(), what)), static_cast<int>(Number(at + 1, what))};
}

// Returns the hash, or nullopt with the reason in `why`. The header fields are checked before any
// pixel is touched, because the loops below index the buffer without further checks.
std::optional<std::string> HashBmp(const char* file, int scale, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
               static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    // 54 bytes are the 14-byte file header and the 40-byte info header, so every fixed offset read
    // below lies inside the buffer. A file that cannot be opened yields an empty buffer and ends
    // here too.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        why = "not a BMP file";
        return std::nullopt;
    }
    const std::uint32_t offset = u32(10);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    const int bits = b[28] | b[29] << 8;
    // A positive height means the rows are stored bottom-up; a top-down BMP has a negative height
    // and is refused here. The field at 30 is the compression, where 0 means plain pixels.
    if (width != kWidth || height != kHeight || bits != 24 || u32(30) != 0) {
        why = "not a 256x224 bottom-up 24-bit BMP (" + std::to_string(width) + "x" + std::to_string(height) + ", " +
              std::to_string(bits) + " bits)";
        return std::nullopt;
    }
    // The pixels take 256 * 224 * 3 = 172032 bytes after the offset. A row is 768 bytes, already a
    // multiple of 4, so BMP row padding never comes into it.
    if (b.size() < offset + static_cast<std::size_t>(kWidth) * kHeight * 3) {
        why = "too short";
        return std::nullopt;
    }
    Hash h;
    for (int y = 0; y < kHeight * scale; ++y) {
        // Turns the bottom-up file into top-down order and repeats rows. At scale 2, y 0 and 1
        // both read stored row 223, and y 446 and 447 read stored row 0.
        const std::uint8_t* row = &b[offset + static_cast<std::size_t>(kHeight - 1 - y / scale) * kWidth * 3];
        for (int x = 0; x < kWidth * scale; ++x) {
            const std::uint8_t* p = row + (x / scale) * 3;
            // BMP stores blue, green, red; the hash wants red first, as in Image::rgb.
            h.Add(p[2]);
            h.Add(p[1]);
            h.Add(p[0]);
        }
    }
    return h.Hex();
}

int HashCommand(int argc, char** argv) {
    int scale = 1;
    int i = 0;
    // The option is recognised only as the first argument; anywhere later it would be taken for a
    // file name.
    if (i + 1 < argc && std::strcmp(argv[i], "--scale") == 0) {
        scale = static_cast<int>(Number(argv[i + 1], "scale"));
        i += 2;
    }
    if (scale < 1 || scale > 16) Usage("the scale must be 1 to 16");
    if (i == argc) Usage("no BMP file");
    int status = 0;
    for (; i < argc; ++i) {
        std::string why;
        const std::optional<std::string> h = HashBmp(argv[i], scale, why);
        if (h) {
            std::printf("%s %s\n", h->c_str(), argv[i]);
        } else {
            // A bad file does not stop the run: the remaining ones are still hashed, and the exit
            // status tells that at least one failed.
            std::fprintf(stderr, "kelvane-x11-picture: %s: %s\n", argv[i], why.c_str());
            status = 1;
        }
    }
    return status;
}

// Set by the X error handler and never cleared there. Code that reads it must reset it before its
// own requests, or an error from an earlier attempt would count against the new one.
bool lastRequestFailed = false;
int IgnoreError(Display*, XErrorEvent*) {
    lastRequestFailed = true; // windows come and go while they are looked at
    return 0;
}

Display* Open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kelvane-x11-picture: cannot open the display\n");
        std::exit(1);
    }
    // Xlib's default error handler ends the process, so a window destroyed between two requests
    // would kill the wait. With this one the failed call just reports failure to its caller.
    XSetErrorHandler(IgnoreError);
    return display;
}

// Takes decimal, as the find command prints it, or hexadecimal with 0x. Zero is refused because it
// is X's None.
Window WindowId(const char* text) {
    const long id = Number(text, "window id");
    if (id <= 0) Usage("bad window id");
    return static_cast<Window>(id);
}

// Repeats `attempt` every kPollInterval until it returns true or `seconds` have passed.
template <typename Attempt> bool Poll(double seconds, Attempt attempt) {
    // The steady clock keeps the deadline right when the system time is changed during a wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The attempt comes before the deadline check, so even 0 seconds gives one try. With 0.05
        // s and quick attempts, tries fall at about 0, 20, 40 and 60 ms, and the last one ends the
        // wait.
        if (attempt()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME when that is absent or empty. The atoms
// are looked up once and kept, which fits a process that opens a single display connection.
std::string Caption(Display* display, Window w) {
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string caption;
    // The length limit counts 32-bit units, so up to 1024 bytes of caption are read. The call can
    // succeed for a missing property, hence the separate test for data.
    if (XGetWindowProperty(display, w, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        caption.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!caption.empty()) return caption;
    }
    char* name = nullptr;
    if (XFetchName(display, w, &name) != 0 && name != nullptr) {
        caption = name;
        XFree(name);
    }
    return caption;
}

// The first viewable window (depth first, from the root) with the caption and not the size.
Window FindWindow(Display* display, Window parent, const std::string& caption,
                  std::optional<std::pair<int, int>> notSize) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    // A window that vanished during the walk counts as having no match below it; the next poll
    // walks the tree afresh.
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        const Window w = children[i];
        XWindowAttributes a;
        // A window is viewable only if all its ancestors are mapped, so skipping a hidden one with
        // its whole subtree misses nothing.
        if (XGetWindowAttributes(display, w, &a) == 0 || a.map_state != IsViewable) continue;
        if (Caption(display, w) == caption && !(notSize && a.width == notSize->first && a.height == notSize->second)) {
            found = w;
        } else {
            // The search goes down from any window that does not qualify, including one with the
            // right caption but the excluded size. This also finds clients that a window manager
            // has put inside a frame.
            found = FindWindow(display, w, caption, notSize);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool ProcessEnded(long pid) {
    // Signal 0 delivers nothing and only asks whether the process can be signalled.
    if (kill(static_cast<pid_t>(pid), 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // A process that ended but was not yet reaped still answers the signal, so its state is read
    // as well. The name in parentheses may itself hold spaces or parentheses, so the last one
    // counts: in "1234 (my app) Z 1" it is at index 12 and the state at 14.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

int FindCommand(int argc, char** argv) {
    if (argc < 2) Usage("find needs a caption and the seconds to wait");
    const std::string caption = argv[0];
    const double seconds = std::strtod(argv[1], nullptr);
    long pid = 0;
    std::optional<std::pair<int, int>> notSize;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pid") == 0) pid = Number(argv[i + 1], "process id");
        else if (std::strcmp(argv[i], "--not-size") == 0) notSize = Pair(argv[i + 1], 'x', "size");
        else Usage(argv[i]);
    }
    if (argc % 2 != 0) Usage("an option lacks its value");
    Display* display = Open();
    Window found = 0;
    bool ended = false;
    Poll(seconds, [&] {
        found = FindWindow(display, DefaultRootWindow(display), caption, notSize);
        // The process is looked at only when no window was found, so a match in the same attempt
        // wins. A pid of 0 means the option was not given.
        ended = found == 0 && pid != 0 && ProcessEnded(pid);
        return found != 0 || ended;
    });
    XCloseDisplay(display);
    if (found != 0) {
        std::printf("%lu\n", found);
        return 0;
    }
    if (ended)
        std::fprintf(stderr, "kelvane-x11-picture: process %ld ended before a window captioned %s was shown\n", pid,
                     caption.c_str());
    else std::fprintf(stderr, "kelvane-x11-picture: no window captioned %s after %g s\n", caption.c_str(), seconds);
    return 1;
}

int SizeCommand(int argc, char** argv) {
    if (argc != 3 && argc != 5) Usage("size needs a window, a size and the seconds to wait");
    const Window w = WindowId(argv[0]);
    const std::pair<int, int> size = Pair(argv[1], 'x', "size");
    const int width = size.first, height = size.second;
    const double seconds = std::strtod(argv[2], nullptr);
    std::optional<std::pair<int, int>> place;
    if (argc == 5) {
        if (std::strcmp(argv[3], "--at") != 0) Usage(argv[3]);
        place = Pair(argv[4], ',', "place");
    }
    Display* display = Open();
    // Zeroed because the failure message prints these fields even if the window could never be
    // queried.
    XWindowAttributes a{};
    int x = 0, y = 0;
    const bool reached = Poll(seconds, [&] {
        lastRequestFailed = false;
        Window child;
        // The attributes give a position relative to the parent, which may be a frame. Translating
        // the window's own 0,0 to the root gives the place on the screen.
        if (XGetWindowAttributes(display, w, &a) == 0 ||
            XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0 ||
            lastRequestFailed)
            return false;
        return a.width == width && a.height == height && (!place || (x == place->first && y == place->second));
    });
    XCloseDisplay(display);
    if (!reached) {
        std::fprintf(stderr, "kelvane-x11-picture: after %g s the window is %dx%d at %d,%d, not %dx%d", seconds,
                     a.width, a.height, x, y, width, height);
        if (place) std::fprintf(stderr, " at %d,%d", place->first, place->second);
        std::fprintf(stderr, "\n");
    }
    return reached ? 0 : 1;
}

// A window's pixels, top-down rows of R, G, B.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Rows are packed without padding. For a width of 640, At(3, 2) is byte (2 * 640 + 3) * 3 =
    // 3849. The caller must keep x and y inside the image.
    const std::uint8_t* At(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
    }
};

// Counts the zero bits below a channel mask: 0xff00 gives 8. The test for zero keeps an empty mask
// from looping forever.
int Shift(unsigned long mask) {
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Fills `out` only once the pixels have been fetched; on each failure it leaves the previous image
// alone and sets `why`. PictureCommand depends on that to save the last picture seen after a
// window has gone.
bool Grab(Display* display, Window w, Image& out, std::string& why) {
    lastRequestFailed = false;
    XWindowAttributes a;
    if (XGetWindowAttributes(display, w, &a) == 0 || lastRequestFailed) {
        why = "the window is gone";
        return false;
    }
    if (a.map_state != IsViewable) {
        why = "the window is not shown";
        return false;
    }
    XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr || lastRequestFailed) {
        if (image != nullptr) XDestroyImage(image);
        why = "the window cannot be read";
        return false;
    }
    out.width = a.width;
    out.height = a.height;
    out.rgb.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 3);
    const int rs = Shift(image->red_mask), gs = Shift(image->green_mask), bs = Shift(image->blue_mask);
    // The common layout can be copied bytewise: pixel 0x112233 lies in memory as 33 22 11 and an
    // unused byte. Other layouts go through XGetPixel, which handles depth and byte order but
    // costs a call for each pixel.
    const bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff;
    std::uint8_t* o = out.rgb.data();
    for (int y = 0; y < a.height; ++y) {
        // The server's rows may be padded, so the step is bytes_per_line and not the width times
        // the pixel size.
        const auto* row = reinterpret_cast<const std::uint8_t*>(image->data) +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
        for (int x = 0; x < a.width; ++x, o += 3) {
            if (fast) {
                o[0] = row[x * 4 + 2];
                o[1] = row[x * 4 + 1];
                o[2] = row[x * 4];
            } else {
                const unsigned long p = XGetPixel(image, x, y);
                o[0] = static_cast<std::uint8_t>((p & image->red_mask) >> rs);
                o[1] = static_cast<std::uint8_t>((p & image->green_mask) >> gs);
                o[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> bs);
            }
        }
    }
    XDestroyImage(image);
    return true;
}

void SavePpm(const Image& image, const char* file) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
}

std::string Colour(const std::uint8_t* p) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", p[0], p[1], p[2]);
    return text;
}

int PictureCommand(int argc, char** argv) {
    if (argc < 2) Usage("picture needs a window and the seconds to wait");
    const Window w = WindowId(argv[0]);
    const double seconds = std::strtod(argv[1], nullptr);
    int scale = 1, left = 0, top = 0;
    const char* listFile = nullptr;
    bool wantListed = true;
    const char* save = nullptr;
    std::optional<std::array<std::uint8_t, 3>> around;
    // The window and the seconds are two arguments and each option adds two, so an odd count means
    // a value is missing.
    if (argc % 2 != 0) Usage("an option lacks its value");
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--scale") scale = static_cast<int>(Number(value, "scale"));
        else if (option == "--at") std::tie(left, top) = Pair(value, ',', "place");
        else if (option == "--in" || option == "--not-in") {
            listFile = value;
            wantListed = option == "--in";
        } else if (option == "--save") save = value;
        else if (option == "--around") {
            // The length and the leading # are tested first; -1 stands for a wrong form. #102030
            // becomes 16, 32, 48, as each cast keeps only the low byte of the shifted number.
            const long rgb = std::strlen(value) == 7 && value[0] == '#' ? std::strtol(value + 1, nullptr, 16) : -1;
            if (rgb < 0) Usage("the colour is #RRGGBB");
            around = std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(rgb >> 16),
                                                 static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
        } else Usage(argv[i]);
    }
    if (scale < 1 || scale > 16) Usage("the scale must be 1 to 16");
    std::set<std::string> listed;
    if (listFile != nullptr) {
        std::ifstream in(listFile);
        if (!in) Usage((std::string("cannot read ") + listFile).c_str());
        std::string line;
        while (std::getline(in, line)) {
            // Keeps the text before the first space, or the whole line if there is none, so the
            // output of the hash command can serve as the list. Blank lines add nothing.
            const std::string first = line.substr(0, line.find(' '));
            if (!first.empty()) listed.insert(first);
        }
    }
    const int pw = kWidth * scale, ph = kHeight * scale;

    Display* display = Open();
    Image image;
    std::string why, hash;
    const bool matched = Poll(seconds, [&] {
        if (!Grab(display, w, image, why)) return false;
        // Must come before hashing, since At does no bounds check. At scale 2 the picture is
        // 512x448, so at 64,16 it needs a window of at least 576x464.
        if (left < 0 || top < 0 || left + pw > image.width || top + ph > image.height) {
            why = "the window is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                  ", too small for the picture at scale " + std::to_string(scale) + " at " + std::to_string(left) +
                  "," + std::to_string(top);
            return false;
        }
        Hash h;
        for (int y = top; y < top + ph; ++y) {
            const std::uint8_t* p = image.At(left, y);
            for (int i = 0; i < pw * 3; ++i) h.Add(p[i]);
        }
        hash = h.Hex();
        // Fails when membership differs from what was asked: an unlisted hash with --in, a listed
        // one with --not-in. An empty list thus never satisfies --in and always satisfies
        // --not-in.
        if (listFile != nullptr && (listed.count(hash) != 0) != wantListed) {
            why = "the picture (" + hash + ") is " + (wantListed ? "none" : "one") + " of the " +
                  std::to_string(listed.size()) + " in " + listFile;
            return false;
        }
        if (around) {
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    // On rows that cross the picture, x jumps over its full width. If the picture
                    // reaches the right edge, x then equals the image width, and the next test
                    // must stop the row before At is called.
                    if (x == left && y >= top && y < top + ph) x += pw; // the picture itself
                    if (x >= image.width) break;
                    const std::uint8_t* p = image.At(x, y);
                    if (p[0] != (*around)[0] || p[1] != (*around)[1] || p[2] != (*around)[2]) {
                        why = "the pixel at " + std::to_string(x) + "," + std::to_string(y) +
                              " around the picture is " + Colour(p) + ", not " + Colour(around->data());
                        return false;
                    }
                }
            }
        }
        return true;
    });
    XCloseDisplay(display);
    if (matched) {
        std::printf("%s\n", hash.c_str());
        return 0;
    }
    std::fprintf(stderr, "kelvane-x11-picture: after %g s %s\n", seconds, why.c_str());
    // The image is empty if no attempt ever read the window, and then no file is written.
    if (save != nullptr && !image.rgb.empty()) SavePpm(image, save);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) Usage("no command");
    // Each command gets its arguments without the program and command names, so argv[0] is its
    // first operand.
    const std::string command = argv[1];
    if (command == "hash") return HashCommand(argc - 2, argv + 2);
    if (command == "find") return FindCommand(argc - 2, argv + 2);
    if (command == "size") return SizeCommand(argc - 2, argv + 2);
    if (command == "picture") return PictureCommand(argc - 2, argv + 2);
    Usage(("unknown command " + command).c_str());
}
