/*
 * Carries each frame's traffic between the game and the browser page: key and pad states come in,
 * while pictures, sound and messages go out through the EM_JS functions, which turn pointers into
 * the program's memory into array views or strings. Best times go to local storage and back as
 * text. Data files wait in PageFiles, put there by Give or Fail, until the reader made by Reader
 * asks for them.
 */
#include "web_platform.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <optional>

#include "gfx/error.hpp"
#include "host/pad_keys.hpp"

namespace kelvane {

namespace {

// The page's side: the functions loader.js puts on Module.page for the game.
// clang-format off
EM_JS(int, page_key_mask, (), { return Module.page.keyMask(); });
// Each pad fills seven floats, in the order PollKeys reads them. HEAPF32 is indexed by float,
// hence the shift by 2: a buffer at address 4096 starts at index 1024, its second pad at 1031. The
// slice keeps further pads from writing past the caller's array.
EM_JS(int, page_pads, (float* to, int most), {
    const pads = Module.page.pads().slice(0, most);
    pads.forEach((pad, i) => HEAPF32.set(pad, (to >> 2) + i * 7));
    return pads.length;
});
EM_JS(int, page_paused, (), { return Module.page.paused() ? 1 : 0; });
// The subarray is a view of the program's memory, not a copy: the pixels must be used or copied
// before the next frame writes over them.
EM_JS(void, page_present, (const std::uint8_t* rgba, int width, int height), {
    Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, page_show_error, (const char* message), { Module.page.showError(UTF8ToString(message)); });
EM_JS(void, page_show_stage_error, (const char* message), { Module.page.showStageError(UTF8ToString(message)); });
EM_JS(void, page_sound, (const std::int16_t* samples, int count), {
    Module.page.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, page_show_run_time, (const char* text), { Module.page.showRunTime(UTF8ToString(text)); });
EM_JS(void, page_show_stage, (const char* name), { Module.page.showStage(name ? UTF8ToString(name) : null); });
// Local storage: the size of an item's text in UTF-8 (-1: none, or no storage), and the text.
EM_JS(int, page_stored_size, (const char* key), {
    try {
        const text = localStorage.getItem(UTF8ToString(key));
        return text === null ? -1 : lengthBytesUTF8(text);
    } catch (e) {
        return -1;
    }
});
// The size includes the terminating zero. A missing item or refused storage gives an empty string,
// so the caller's buffer is terminated either way.
EM_JS(void, page_stored_copy, (const char* key, char* to, int size), {
    try {
        stringToUTF8(localStorage.getItem(UTF8ToString(key)) || "", to, size);
    } catch (e) {
        stringToUTF8("", to, size);
    }
});
EM_JS(int, page_store, (const char* key, const char* text), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

} // namespace

Keys KeysFromMask(int mask) noexcept {
    Keys keys;
    keys.Left = (mask & 1) != 0;
    keys.Right = (mask & 2) != 0;
    keys.Down = (mask & 4) != 0;
    keys.Z = (mask & 8) != 0;
    keys.X = (mask & 16) != 0;
    return keys;
}

bool PagePaused() { return page_paused() != 0; }

void WebPlatform::QueueSound(std::span<const std::int16_t, kFrameSamples> samples) {
    page_sound(samples.data(), static_cast<int>(samples.size()));
}

// The keyboard's keys and the gamepads' together; the page reads the pads once a frame, here.
Keys WebPlatform::PollKeys() {
    Keys keys = KeysFromMask(page_key_mask());
    constexpr int kMostPads = 4;
    float state[kMostPads * 7];
    const int count = page_pads(state, kMostPads);
    for (int i = 0; i < count; ++i) {
        const float* p = state + i * 7;
        PadState pad;
        pad.dpadLeft = p[0] != 0.0f;
        pad.dpadRight = p[1] != 0.0f;
        pad.dpadDown = p[2] != 0.0f;
        pad.stickX = p[3];
        pad.stickY = p[4];
        pad.south = p[5] != 0.0f;
        pad.west = p[6] != 0.0f;
        keys = HeldByEither(keys, PadKeys(pad));
    }
    return keys;
}

// The block must lie inside the image, as nothing is clipped here. In an image 256 pixels wide,
// pixel 3 of row 2 goes to byte (2 * 256 + 3) * 4 = 2060. A new buffer is all 255, so it is white
// outside the block.
void CopyRgba(const Bitmap& image, const Rect& block, std::vector<std::uint8_t>& rgba) {
    const auto width = static_cast<std::size_t>(image.width());
    const std::size_t bytes = width * static_cast<std::size_t>(image.height()) * 4;
    if (rgba.size() != bytes) rgba.assign(bytes, 255); // alpha stays 255
    const auto left = static_cast<std::size_t>(block.x);
    for (int y = block.y; y < block.y + block.h; ++y) {
        const std::uint8_t* in = image.row(y) + left * 3;
        std::uint8_t* out = rgba.data() + (static_cast<std::size_t>(y) * width + left) * 4;
        for (int x = 0; x < block.w; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

void WebPlatform::Present(const Bitmap& back) {
    CopyRgba(back, Rect{0, 0, back.width(), back.height()}, rgba_);
    page_present(rgba_.data(), back.width(), back.height());
}

void WebPlatform::ReportStartupError(const std::string& message) { page_show_error(message.c_str()); }

void WebPlatform::ReportUnplayableStage(const std::string& message) { page_show_stage_error(message.c_str()); }

void WebPlatform::ShowRunTime(const std::string& text) { page_show_run_time(text.c_str()); }

void WebPlatform::ShowStage(const std::optional<std::string>& name) { page_show_stage(name ? name->c_str() : nullptr); }

namespace {

constexpr char kBestTimesKey[] = "kelvane-best-times";

// Asks for the size, then copies into a string one byte longer, for the terminating zero, and cuts
// that byte off: 10 bytes of text are read into 11. An item stored empty gives an empty string,
// not nullopt.
std::optional<std::string> Stored(const std::string& key) {
    const int size = page_stored_size(key.c_str());
    if (size < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    page_stored_copy(key.c_str(), text.data(), size + 1);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

} // namespace

BestTimes PageBestTimes::Load(const Report& report) {
    const std::optional<std::string> text = Stored(kBestTimesKey);
    if (!text) return {};
    BestTimes::FromText read = BestTimes::Read(*text);
    if (read.problem) {
        std::string aside = std::string(kBestTimesKey) + "-damaged";
        // Stops at the first free name: with -damaged and -damaged-2 taken, n ends at 3. Refused
        // storage ends the search too, since Stored then gives nothing.
        for (int n = 2; Stored(aside); ++n) aside = std::string(kBestTimesKey) + "-damaged-" + std::to_string(n);
        page_store(aside.c_str(), text->c_str());
        report("the best times kept by this browser cannot be read (" + *read.problem + "): they are kept as " + aside +
               ", and the times read from them go on");
        // Replaces the unreadable text, so it has to follow the copy aside, and come before the
        // times are moved out below.
        Save(read.times, report);
    }
    return std::move(read.times);
}

void PageBestTimes::Save(const BestTimes& times, const Report& report) {
    // The write is tried at each call, even after a failure was reported, so times are kept again
    // once the storage takes them; toldUnwritable_ only silences repeated reports.
    if (page_store(kBestTimesKey, times.Text().c_str()) != 0 || toldUnwritable_) return;
    toldUnwritable_ = true;
    report("the best times cannot be kept by this browser (its storage is full or refused): they last this visit");
}

void PageFiles::Give(const std::string& name, std::vector<std::uint8_t> bytes) {
    files_[name] = File{std::move(bytes), {}};
}

// The reason must not be empty: Reader would take the entry for a fetched file without bytes.
void PageFiles::Fail(const std::string& name, const std::string& reason) { files_[name] = File{{}, reason}; }

bool PageFiles::AllThere() const {
    return std::all_of(kDataFiles.begin(), kDataFiles.end(),
                       [this](const char* name) { return files_.count(name) != 0; });
}

// The reader keeps a pointer to this object, which must outlive it. It searches files_ at each
// call, so a reader made early finds files handed over later.
DataFileReader PageFiles::Reader() const {
    return [this](const std::string& name) -> std::optional<DataFile> {
        const auto it = files_.find(name);
        if (it == files_.end()) return std::nullopt; // not fetched yet
        if (!it->second.error.empty()) throw DataFileError(name, it->second.error);
        return DataFile{name, it->second.bytes};
    };
}

} // namespace kelvane
