#include "host/stage_name.hpp"

#include <cstdio>
#include <vector>

namespace kelvane {

namespace {

// The code points of UTF-8 text; nothing when it is not UTF-8 (a stray or missing continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF).
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int more = 0;
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1, c = lead & 0x1Fu, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, c = lead & 0x0Fu, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, c = lead & 0x07u, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i <= static_cast<std::size_t>(more)) return std::nullopt;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += static_cast<std::size_t>(more) + 1;
    }
    return out;
}

// C0 controls (line breaks, tabs...), DEL and the C1 controls.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

std::optional<std::string> StageNameProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    const std::optional<std::vector<char32_t>> characters = DecodeUtf8(name);
    if (!characters) return "is not UTF-8 text";
    for (std::size_t k = 0; k < characters->size(); ++k) {
        if (IsControl((*characters)[k])) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>((*characters)[k]));
            return "holds a control character (" + std::string(code) + ") at character " + std::to_string(k + 1) +
                   "; a stage's name is one line of text";
        }
    }
    if (characters->size() > kMaxStageNameCharacters)
        return "is " + std::to_string(characters->size()) + " characters long; a stage's name has at most " +
               std::to_string(kMaxStageNameCharacters);
    return std::nullopt;
}

std::string StageNameOfFile(std::string_view fileName) {
    const std::size_t base = fileName.find_last_of("/\\") + 1; // 0 when there is no folder
    std::string_view file = fileName.substr(base);
    // As std::filesystem's stem: a name that starts with its only dot (".tmj"), "." and ".." keep it.
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && file != "..") file = file.substr(0, dot);
    return std::string(file);
}

} // namespace kelvane
