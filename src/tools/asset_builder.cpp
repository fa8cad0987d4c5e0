// kelvane-assets: turns the text sources in assets/ into the game's data files, and a stage file
// back into text.
//
//   kelvane-assets sheet SOURCE OUT.bmp [--size WxH]
//   kelvane-assets stage SOURCE OUT.dat [--size WxH]
//   kelvane-assets stage-text IN.dat OUT.txt [--legend SOURCE]
//
// --size makes a sheet or stage of any other size an error. --legend reuses the characters of an
// existing stage source for the cell values it names. OUT.txt may be - for standard output.
// Exit status: 0 on success, 2 for a usage error, 1 for an error in a source or a file.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "asset_text.hpp"
#include "bmp.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "tile_map.hpp"

namespace {

using namespace kelvane;

constexpr const char* kUsage =
    "usage: kelvane-assets sheet SOURCE OUT.bmp [--size WxH]\n"
    "       kelvane-assets stage SOURCE OUT.dat [--size WxH]\n"
    "       kelvane-assets stage-text IN.dat OUT.txt [--legend SOURCE]\n";

struct UsageError {
    std::string what;
};

struct Size {
    int w = 0, h = 0;
};

Size ParseSize(const std::string& s) {
    Size size;
    char extra = 0;
    if (std::sscanf(s.c_str(), "%dx%d%c", &size.w, &size.h, &extra) != 2 || size.w <= 0 || size.h <= 0)
        throw UsageError{"--size wants WIDTHxHEIGHT, not \"" + s + "\""};
    return size;
}

std::string ReadText(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& out, const std::string& text) {
    if (out == "-") {
        std::cout << text;
        return;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    WriteWholeFile(out, std::span<const std::uint8_t>(p, text.size()));
}

int Run(const std::vector<std::string>& args) {
    if (args.size() < 3) throw UsageError{"missing arguments"};
    const std::string& command = args[0];
    const std::filesystem::path in = args[1];
    const std::string out = args[2];
    std::optional<Size> size;
    std::optional<std::filesystem::path> legendFile;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 1 < args.size() && command != "stage-text") {
            size = ParseSize(args[++i]);
        } else if (args[i] == "--legend" && i + 1 < args.size() && command == "stage-text") {
            legendFile = args[++i];
        } else {
            throw UsageError{"unexpected argument \"" + args[i] + "\""};
        }
    }
    const std::string name = DisplayName(in);

    if (command == "sheet") {
        const Bitmap sheet = ParseSheetText(ReadText(in), name);
        if (size && (sheet.width() != size->w || sheet.height() != size->h))
            throw SourceError(name, 1,
                              "the sheet is " + std::to_string(sheet.width()) + "x" + std::to_string(sheet.height()) +
                                  ", it must be " + std::to_string(size->w) + "x" + std::to_string(size->h));
        SaveBmp(sheet, out);
    } else if (command == "stage") {
        const MapData stage = ParseStageText(ReadText(in), name);
        if (size && (stage.width != size->w || stage.height != size->h))
            throw SourceError(name, 1,
                              "the stage is " + std::to_string(stage.width) + "x" + std::to_string(stage.height) +
                                  ", it must be " + std::to_string(size->w) + "x" + std::to_string(size->h));
        const std::vector<std::uint8_t> bytes = EncodeMap(stage.width, stage.height, stage.map);
        WriteWholeFile(out, bytes);
    } else if (command == "stage-text") {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(in);
        const MapData stage = ParseMap(bytes, name);
        std::map<char, std::int32_t> legend;
        if (legendFile) legend = ParseStageLegend(ReadText(*legendFile), DisplayName(*legendFile));
        WriteText(out, StageToText(stage, legend));
    } else {
        throw UsageError{"unknown command \"" + command + "\""};
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return Run(args);
    } catch (const UsageError& e) {
        std::cerr << "kelvane-assets: " << e.what << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kelvane-assets: " << e.what() << "\n";
        return 1;
    }
}
