// snprintf for the page's code, whole numbers only: the link sends every call of snprintf here
// (-Wl,--wrap=snprintf, CMakeLists.txt). Every snprintf the code makes formats whole numbers
// (nlohmann-json's \u escapes and its reader's <U+...>, a stage name's U+...), and the C library's
// own brings its floating-point printer and 128-bit arithmetic along (2 KiB of the page's code,
// deflated); the C library's printer without them formats the same. A floating-point conversion
// would be a mistake of this build's: it stops the program, saying so, rather than print wrong.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int vsniprintf(char* to, std::size_t size, const char* format, std::va_list args);

namespace {

// Whether `format` has a floating-point conversion (%f, %e, %g, %a in either case).
bool HasFloatConversion(const char* format) {
    for (const char* c = std::strchr(format, '%'); c; c = std::strchr(c, '%')) {
        ++c;
        c += std::strspn(c, "-+ #0'123456789.*hljztL");
        if (*c == '\0') return false;
        if (std::strchr("aAeEfFgG", *c)) return true;
        ++c; // the conversion, %% among them
    }
    return false;
}

} // namespace

extern "C" int __wrap_snprintf(char* to, std::size_t size, const char* format, ...) {
    if (HasFloatConversion(format)) {
        std::fprintf(stderr, "kelvane: snprintf(\"%s\"): this build formats whole numbers only\n", format);
        std::abort();
    }
    std::va_list args;
    va_start(args, format);
    const int written = vsniprintf(to, size, format, args);
    va_end(args);
    return written;
}
