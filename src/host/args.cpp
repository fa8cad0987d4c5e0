/*
 * Walks the argument list with one cursor, next_, which Next and Value both advance, so a value
 * taken from the list does not come up again as an argument. Next splits off an inline "=value"
 * first, and Value prefers that part to the list. The current option must be dealt with before the
 * next call of Next, which drops the inline part.
 */
#include "host/args.hpp"

#include <charconv>

#include "host/file_io.hpp"

namespace kelvane {

bool ArgReader::Next() {
    if (next_ >= args_.size()) return false;
    name_ = args_[next_++];
    hasInlineValue_ = false;
    inlineValue_.clear();
    if (name_.starts_with("--")) {
        // The first '=' splits, so a value may hold others: "--keys=left=a" gives "--keys" and
        // "left=a".
        const std::size_t eq = name_.find('=');
        if (eq != std::string::npos) {
            inlineValue_ = name_.substr(eq + 1);
            name_.resize(eq);
            hasInlineValue_ = true;
        }
    }
    return true;
}

// The view points into the reader; one of inlineValue_ holds only until Next is called again.
std::string_view ArgReader::Value() {
    if (hasInlineValue_) return inlineValue_;
    if (next_ >= args_.size()) throw UsageError(name_ + " needs a value");
    return args_[next_++];
}

std::string_view ArgReader::NonEmptyValue(const char* what) {
    const std::string_view v = Value();
    if (v.empty()) throw UsageError(name_ + " needs " + what);
    return v;
}

std::filesystem::path ArgReader::File() { return PathFromUtf8(NonEmptyValue("a file")); }

void ArgReader::NoValue() const {
    if (hasInlineValue_) throw UsageError(name_ + " takes no value");
}

void ArgReader::Unknown() const {
    throw UsageError("unknown option " + name_ + (hasInlineValue_ ? "=" + inlineValue_ : std::string()));
}

#ifdef _WIN32
std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::u8string u = std::filesystem::path(argv[i]).u8string();
        args.emplace_back(u.begin(), u.end());
    }
    return args;
}
#endif

std::uint64_t ParseWhole(std::string_view text, const char* what, std::uint64_t lo, std::uint64_t hi) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // For "12x" parsing stops at the x, short of the end, so trailing text is refused like an
    // overflow.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) {
        std::string expected = "a whole number";
        if (hi != UINT64_MAX) expected += " from " + std::to_string(lo) + " to " + std::to_string(hi);
        else if (lo > 0) expected += " of at least " + std::to_string(lo);
        throw UsageError("bad " + std::string(what) + " \"" + std::string(text) + "\" (expected " + expected + ")");
    }
    return v;
}

} // namespace kelvane
