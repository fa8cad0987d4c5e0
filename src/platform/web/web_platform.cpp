#include "web_platform.hpp"

#include <emscripten/emscripten.h>

#include <optional>

#include "gfx/error.hpp"
#include "host/pad_keys.hpp"

namespace kelvane {

namespace {

// The page's side, in page.js (the global KelvanePage).
// clang-format off
EM_JS(int, page_key_mask, (), { return KelvanePage.keyMask(); });
EM_JS(int, page_pads, (float* to, int most), {
    const pads = KelvanePage.pads().slice(0, most);
    pads.forEach((pad, i) => HEAPF32.set(pad, (to >> 2) + i * 7));
    return pads.length;
});
EM_JS(int, page_file_size, (const char* name), { return KelvanePage.fileSize(UTF8ToString(name)); });
EM_JS(void, page_file_copy, (const char* name, std::uint8_t* to), {
    HEAPU8.set(KelvanePage.fileBytes(UTF8ToString(name)), to);
});
EM_JS(void, page_file_error, (const char* name, char* to, int capacity), {
    stringToUTF8(KelvanePage.fileError(UTF8ToString(name)), to, capacity);
});
EM_JS(void, page_present, (const std::uint8_t* rgba, int width, int height), {
    KelvanePage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, page_show_error, (const char* message), { KelvanePage.showError(UTF8ToString(message)); });
EM_JS(void, page_show_stage_error, (const char* message), { KelvanePage.showStageError(UTF8ToString(message)); });
EM_JS(void, page_show_run_time, (const char* text), { KelvanePage.showRunTime(UTF8ToString(text)); });
EM_JS(int, page_stage_name_size, (), { return lengthBytesUTF8(KelvanePage.stageFile().name) + 1; });
EM_JS(void, page_stage_name, (char* to, int capacity), { stringToUTF8(KelvanePage.stageFile().name, to, capacity); });
EM_JS(int, page_stage_is_tiled_json, (), { return KelvanePage.stageFile().tiledJson ? 1 : 0; });
EM_JS(int, page_stage_size, (), { return KelvanePage.stageFile().bytes.length; });
EM_JS(void, page_stage_copy, (std::uint8_t* to), { HEAPU8.set(KelvanePage.stageFile().bytes, to); });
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

void WebPlatform::Present(const Bitmap& back) {
    const std::size_t pixels = static_cast<std::size_t>(back.width()) * static_cast<std::size_t>(back.height());
    if (rgba_.size() != pixels * 4) rgba_.assign(pixels * 4, 255); // alpha stays 255
    std::uint8_t* out = rgba_.data();
    for (int y = 0; y < back.height(); ++y) {
        const std::uint8_t* in = back.row(y);
        for (int x = 0; x < back.width(); ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    page_present(rgba_.data(), back.width(), back.height());
}

void WebPlatform::ReportStartupError(const std::string& message) { page_show_error(message.c_str()); }

void WebPlatform::ReportUnplayableStage(const std::string& message) { page_show_stage_error(message.c_str()); }

void WebPlatform::ShowRunTime(const std::string& text) { page_show_run_time(text.c_str()); }

DataFileReader PageFiles() {
    return [](const std::string& name) -> std::optional<DataFile> {
        const int size = page_file_size(name.c_str());
        if (size == -2) return std::nullopt; // not fetched yet
        if (size < 0) {
            char reason[512];
            page_file_error(name.c_str(), reason, static_cast<int>(sizeof reason));
            throw DataFileError(name, reason);
        }
        DataFile file{name, std::vector<std::uint8_t>(static_cast<std::size_t>(size))};
        if (size > 0) page_file_copy(name.c_str(), file.bytes.data());
        return file;
    };
}

StageBytes PageStage() {
    StageBytes stage;
    std::string name(static_cast<std::size_t>(page_stage_name_size()), '\0');
    page_stage_name(name.data(), static_cast<int>(name.size()));
    name.resize(name.size() - 1); // the terminating zero
    stage.name = std::move(name);
    stage.bytes.resize(static_cast<std::size_t>(page_stage_size()));
    if (!stage.bytes.empty()) page_stage_copy(stage.bytes.data());
    if (page_stage_is_tiled_json()) stage.format = StageFormat::TiledJson;
    return stage;
}

} // namespace kelvane
