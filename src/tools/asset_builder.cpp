// kelvane-assets: turns the text sources in assets/ into the game's data files, and a stage file
// back into text.
//
//   kelvane-assets sheet SOURCE OUT.bmp [--size WxH]
//   kelvane-assets stage SOURCE OUT.dat [--size WxH]
//   kelvane-assets stage-text IN.dat OUT.txt [--legend SOURCE]
//   kelvane-assets convert IN OUT [--legend SOURCE] [--tiles SHEET.bmp]
//   kelvane-assets --help | --version
//
// --size makes a sheet or stage of any other size an error. --legend reuses the characters of an
// existing stage source for the cell values it names. OUT.txt may be - for standard output.
// stage-text takes only a whole stage file: its header and exactly the cells its size calls for.
// convert turns a stage from one format into another, each known by its file's extension: the
// stage file (.dat), its text source (.txt), a Tiled map in JSON (.tmj, .json) or XML (.tmx).
// The name a stage gives itself and the start and goal it marks go wherever there is room for
// them: in a text source or a map.
// Exit status: 0 on success, 2 for a usage error, 1 for an error in a source or a file.
#include <cctype>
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
#include "host/args.hpp"
#include "gfx/bmp.hpp"
#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "host/stage_file.hpp"
#include "host/tiled.hpp"
#include "kelvane_version.h"
#include "game/tile_map.hpp"

namespace {

using namespace kelvane;

constexpr const char* kUsage =
    "usage: kelvane-assets sheet SOURCE OUT.bmp [--size WxH]\n"
    "       kelvane-assets stage SOURCE OUT.dat [--size WxH]\n"
    "       kelvane-assets stage-text IN.dat OUT.txt [--legend SOURCE]\n"
    "       kelvane-assets convert IN OUT [--legend SOURCE] [--tiles SHEET.bmp]\n"
    "       kelvane-assets --help | --version\n"
    "  sheet       build a sprite or tile sheet (BMP) from its text source\n"
    "  stage       build a stage file from its text source\n"
    "  stage-text  turn a stage file back into a text source (OUT.txt may be - for standard output)\n"
    "  convert     turn a stage from one format into another, each known by its extension:\n"
    "              .dat (stage file), .txt (text source), .tmj or .json (Tiled JSON), .tmx (Tiled XML)\n"
    "  --size WxH  the size the sheet or stage must have\n"
    "  --legend SOURCE  reuse the characters of an existing stage source\n"
    "  --tiles SHEET.bmp  the tile sheet a Tiled map shows (default: zorvel.bmp, 256x32)\n";

struct Size {
    int w = 0, h = 0;
};

Size ParseSize(const std::string& s) {
    Size size;
    char extra = 0;
    if (std::sscanf(s.c_str(), "%dx%d%c", &size.w, &size.h, &extra) != 2 || size.w <= 0 || size.h <= 0)
        throw UsageError("--size wants WIDTHxHEIGHT, not \"" + s + "\"");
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
    WriteWholeFile(PathFromUtf8(out), std::span<const std::uint8_t>(p, text.size()));
}

void CheckStageFile(std::span<const std::uint8_t> bytes, const std::string& name);

// A stage file has no room for a name, a start, a goal or things: writing one from a stage that
// has them says so.
void WarnLeftOut(const StageMarks& marks, const std::optional<std::string>& name, const std::string& outName) {
    std::vector<std::string> left;
    if (name) left.push_back("name");
    if (marks.start || marks.goal) { // the two are told together, as both marks of a run
        left.push_back("start");
        left.push_back("goal");
    }
    if (!marks.things.empty()) left.push_back("things");
    if (left.empty()) return;
    std::string list = left[0];
    for (std::size_t k = 1; k < left.size(); ++k) list += (k + 1 == left.size() ? " and " : ", ") + left[k];
    const bool one = left.size() == 1 && left[0] != "things";
    std::cerr << "kelvane-assets: " << outName << ": the stage's " << list << (one ? " is" : " are")
              << " left out: only a text source or a Tiled map holds " << (one ? "it" : "them") << "\n";
}

enum class ConvertFormat { Dat, Text, TiledJson, Tmx };

ConvertFormat FormatOf(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dat") return ConvertFormat::Dat;
    if (ext == ".txt") return ConvertFormat::Text;
    if (ext == ".tmj" || ext == ".json") return ConvertFormat::TiledJson;
    if (ext == ".tmx") return ConvertFormat::Tmx;
    throw UsageError("convert knows a stage's format by its extension: .dat, .txt, .tmj, .json or .tmx, not \"" +
                     DisplayName(file) + "\"");
}

void Convert(const std::filesystem::path& in, const std::filesystem::path& out,
             const std::optional<std::filesystem::path>& legendFile,
             const std::optional<std::filesystem::path>& tilesFile) {
    const ConvertFormat from = FormatOf(in), to = FormatOf(out);
    const std::string inName = DisplayName(in), outName = DisplayName(out);
    MapData stage;
    StageMarks marks;
    std::optional<std::string> name; // only the one the stage gives itself: a file's goes with the file
    switch (from) {
    case ConvertFormat::Dat: {
        const std::vector<std::uint8_t> bytes = ReadPlayerFile(in, kMaxStageFileBytes, kMaxStageFileWhy);
        CheckStageFile(bytes, inName);
        stage = ParseMap(bytes, inName);
        break;
    }
    case ConvertFormat::Text: {
        StageSource source = ParseStageSource(ReadText(in), inName);
        stage = std::move(source.stage);
        marks = source.marks;
        name = std::move(source.name);
        break;
    }
    case ConvertFormat::TiledJson:
    case ConvertFormat::Tmx: {
        const std::vector<std::uint8_t> bytes = ReadPlayerFile(in, kMaxStageFileBytes, kMaxStageFileWhy);
        const std::string text(bytes.begin(), bytes.end());
#if KELVANE_HAVE_TMX
        TiledMap map = from == ConvertFormat::Tmx ? ParseTmx(text, inName) : ParseTiledJson(text, inName);
#else
        if (from == ConvertFormat::Tmx) throw DataFileError(inName, "this build does not read .tmx maps");
        TiledMap map = ParseTiledJson(text, inName);
#endif
        PlayerStageData read = StageFromTiled(map, inName);
        stage = std::move(read.stage);
        marks = read.marks;
        name = map.name;
        break;
    }
    }
    if (to == ConvertFormat::Dat) WarnLeftOut(marks, name, outName);
    TilesetImage sheet;
    if (tilesFile) {
        const Bitmap tiles = LoadBmp(*tilesFile);
        sheet = TilesetImage{tilesFile->filename().string(), tiles.width(), tiles.height()};
    }
    // A Tiled map's gids are judged against the sheet, whatever the map becomes, as the game judges
    // them: a cell beyond the sheet would be an invisible wall. (Writing a Tiled map judges them too.)
    if (from == ConvertFormat::TiledJson || from == ConvertFormat::Tmx)
        if (const std::optional<std::string> problem =
                StageTileProblem(stage.map, SheetTileCount(sheet.width, sheet.height)))
            throw DataFileError(inName, *problem);
    switch (to) {
    case ConvertFormat::Dat: WriteWholeFile(out, EncodeMap(stage.width, stage.height, stage.map)); break;
    case ConvertFormat::Text: {
        std::map<char, std::int32_t> legend;
        if (legendFile) legend = ParseStageLegend(ReadText(*legendFile), DisplayName(*legendFile));
        WriteText(DisplayName(out), StageToText(stage, legend, marks, name));
        break;
    }
    case ConvertFormat::TiledJson:
        WriteText(DisplayName(out), WriteTiledJson(stage, marks, sheet, inName, name));
        break;
    case ConvertFormat::Tmx:
#if KELVANE_HAVE_TMX
        WriteText(DisplayName(out), WriteTmx(stage, marks, sheet, inName, name));
#else
        throw DataFileError(outName, "this build does not write .tmx maps");
#endif
        break;
    }
}

// A stage file is its 8-byte header (width, height) and then exactly the cells that size calls
// for, 4 bytes each. The game's loader is lenient (it pads a short file and ignores the rest); the
// converter is not, so that a picture or a text given by mistake is named as such instead of
// being read as a stage of some absurd size.
void CheckStageFile(std::span<const std::uint8_t> bytes, const std::string& name) {
    auto le32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                                         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24);
    };
    if (bytes.size() < 8) throw DataFileError(name, "not a stage file (shorter than a stage file's header)");
    const std::int64_t w = le32(0), h = le32(4);
    const bool sizeFits = w >= 0 && h >= 0 && w <= kMaxStageSide && h <= kMaxStageSide && w * h <= kMaxStagePixels;
    if (!sizeFits || static_cast<std::int64_t>(bytes.size()) != 8 + (w / kTileSize) * (h / kTileSize) * 4)
        throw DataFileError(name, "not a stage file (its length does not match the stage size in its header)");
}

int Run(const std::vector<std::string>& args) {
    std::vector<std::string> operands; // COMMAND IN OUT
    std::optional<Size> size;
    std::optional<std::filesystem::path> legendFile;
    std::optional<std::filesystem::path> tilesFile;
    bool help = false, version = false;
    ArgReader reader(args);
    while (reader.Next()) {
        const std::string_view arg = reader.Arg();
        if (arg == "--help" || arg == "-h") {
            reader.NoValue();
            help = true;
        } else if (arg == "--version") {
            reader.NoValue();
            version = true;
        } else if (arg == "--size") {
            size = ParseSize(std::string(reader.Value()));
        } else if (arg == "--legend") {
            legendFile = reader.File();
        } else if (arg == "--tiles") {
            tilesFile = reader.File();
        } else if (reader.IsOption()) {
            reader.Unknown();
        } else if (operands.size() < 3) {
            operands.emplace_back(arg);
        } else {
            throw UsageError("unexpected argument \"" + std::string(arg) + "\"");
        }
    }
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    if (version) {
        std::cout << "kelvane-assets " KELVANE_VERSION "\n";
        return 0;
    }
    if (operands.size() < 3) throw UsageError("missing arguments");
    const std::string& command = operands[0];
    const std::filesystem::path in = PathFromUtf8(operands[1]);
    const std::string out = operands[2];
    if (size && command != "sheet" && command != "stage") throw UsageError("--size is for sheet and stage");
    if (legendFile && command != "stage-text" && command != "convert")
        throw UsageError("--legend is for stage-text and convert");
    if (tilesFile && command != "convert") throw UsageError("--tiles is for convert");
    const std::string name = DisplayName(in);

    if (command == "sheet") {
        const Bitmap sheet = ParseSheetText(ReadText(in), name);
        if (size && (sheet.width() != size->w || sheet.height() != size->h))
            throw SourceError(name, 1,
                              "the sheet is " + std::to_string(sheet.width()) + "x" + std::to_string(sheet.height()) +
                                  ", it must be " + std::to_string(size->w) + "x" + std::to_string(size->h));
        SaveBmp(sheet, PathFromUtf8(out));
    } else if (command == "stage") {
        const StageSource source = ParseStageSource(ReadText(in), name);
        const MapData& stage = source.stage;
        if (size && (stage.width != size->w || stage.height != size->h))
            throw SourceError(name, 1,
                              "the stage is " + std::to_string(stage.width) + "x" + std::to_string(stage.height) +
                                  ", it must be " + std::to_string(size->w) + "x" + std::to_string(size->h));
        WarnLeftOut(source.marks, source.name, out);
        const std::vector<std::uint8_t> bytes = EncodeMap(stage.width, stage.height, stage.map);
        WriteWholeFile(PathFromUtf8(out), bytes);
    } else if (command == "stage-text") {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(in);
        CheckStageFile(bytes, name);
        const MapData stage = ParseMap(bytes, name);
        std::map<char, std::int32_t> legend;
        if (legendFile) legend = ParseStageLegend(ReadText(*legendFile), DisplayName(*legendFile));
        WriteText(out, StageToText(stage, legend));
    } else if (command == "convert") {
        Convert(in, PathFromUtf8(out), legendFile, tilesFile);
    } else {
        throw UsageError("unknown command \"" + command + "\"");
    }
    return 0;
}

// The command line after the program's name, as UTF-8.
int Main(const std::vector<std::string>& args) {
    try {
        return Run(args);
    } catch (const UsageError& e) {
        std::cerr << "kelvane-assets: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kelvane-assets: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Main(Utf8Arguments(argc, argv)); }
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
