#pragma once
// A player's stage's name for players: the one the stage gives itself (a Tiled map's string
// property "name", a text source's "name" line), else its file's name without the extension. A
// desktop window shows it in its title while the stage plays.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The longest name a stage may give itself, in characters (not bytes): room in a title bar
// beside the game's caption and a run's time.
inline constexpr std::size_t kMaxStageNameCharacters = 64;

// Nothing when a stage may give itself this name; otherwise why not, worded to follow what names
// it ("the map's property \"name\" is empty"): empty, longer than kMaxStageNameCharacters, not
// UTF-8 text, or holding a control character (a line break, a tab), which a title cannot show.
std::optional<std::string> StageNameProblem(std::string_view name);

// The name of a stage that gives itself none: its file's name without the folders and without
// the last extension ("levels/my.stage.tmj" is "my.stage"), as std::filesystem's stem sees it.
std::string StageNameOfFile(std::string_view fileName);

} // namespace kelvane
