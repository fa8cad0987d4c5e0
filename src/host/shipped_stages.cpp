/*
 * Lists the stage files of a folder and resolves a stage argument to a path. FindStage first tries
 * the argument as a file, and only then has ShippedStagesIn read the folder and compares names.
 * The folder is read afresh on each such search, as nothing is kept between calls.
 */
#include "host/shipped_stages.hpp"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>

#include "gfx/error.hpp"
#include "host/args.hpp"
#include "host/file_io.hpp"
#include "host/stage_file.hpp"
#include "host/stage_name.hpp"

namespace kelvane {

namespace {

namespace fs = std::filesystem;

// StageFormatOf raises DataFileError for a name it does not accept, so the exception serves as the
// "no".
bool HasStageExtension(const std::string& name) {
    try {
        StageFormatOf(name);
        return true;
    } catch (const DataFileError&) {
        return false;
    }
}

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool SameAsciiCaseAside(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The names of the stages, quoted and listed: "A", "B" and "C".
std::string Listed(const std::vector<ShippedStage>& stages) {
    std::string list;
    for (std::size_t k = 0; k < stages.size(); ++k) {
        if (k > 0) list += k + 1 == stages.size() ? " and " : ", ";
        list += "\"" + stages[k].name + "\"";
    }
    return list;
}

} // namespace

std::vector<ShippedStage> ShippedStagesIn(const fs::path& folder) {
    std::vector<ShippedStage> stages;
    if (folder.empty()) return stages;
    std::error_code error;
    // Failures land in `error` instead of being thrown; one midway ends the loop but keeps the
    // stages already found.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = DisplayName(it->path().filename());
        std::error_code kind;
        if (!it->is_regular_file(kind) || !HasStageExtension(file)) continue;
        // The file's name is set first, so it remains when the load below throws before assigning.
        ShippedStage stage{it->path(), StageNameOfFile(file)};
        try {
            stage.name = LoadPlayerStage(it->path()).name;
        } catch (const std::exception&) { // listed all the same: starting it names the problem
        }
        stages.push_back(std::move(stage));
    }
    // Directory iteration has no specified order; sorting makes FindStage's first match the same
    // every time.
    std::sort(stages.begin(), stages.end(),
              [](const ShippedStage& a, const ShippedStage& b) { return a.file.filename() < b.file.filename(); });
    return stages;
}

fs::path FindStage(const fs::path& arg, const fs::path& folder) {
    std::error_code error;
    const fs::file_status there = fs::status(arg, error);
    const std::string wanted = DisplayName(arg);
    // A folder that happens to bear a stage's name does not stop the search by name.
    if ((fs::exists(there) && !fs::is_directory(there)) || HasStageExtension(wanted)) return arg;

    const std::vector<ShippedStage> stages = ShippedStagesIn(folder);
    // Two full passes, so a stage's own name wins over a file name match earlier in the list.
    for (const ShippedStage& stage : stages)
        if (SameAsciiCaseAside(stage.name, wanted)) return stage.file;
    for (const ShippedStage& stage : stages)
        if (SameAsciiCaseAside(StageNameOfFile(DisplayName(stage.file.filename())), wanted)) return stage.file;
    const std::string what = "--stage \"" + wanted + "\": there is no such file, ";
    if (stages.empty())
        throw UsageError(what + "and no stages of ours to look for it among" +
                         (folder.empty() ? std::string() : " (in " + DisplayName(folder) + ")"));
    throw UsageError(what + "and none of our stages has that name: they are " + Listed(stages) +
                     " (or give a stage file: .dat, .tmj, .json or .tmx)");
}

} // namespace kelvane
