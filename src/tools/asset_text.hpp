#pragma once
// The text sources of the game's art and stage, and their conversion to and from the data files.
//
// A sheet source (sprite sheets and the tile sheet):
//
//     # a comment: a whole line starting with '#', outside a block
//     sheet 320 96              the sheet's width and height in pixels
//     cells 32 32               the size of one frame; frame n lies at column n mod (width div
//                               cell width), row n div (width div cell width) of the grid of cells
//     transparent .             this character is pure white (255, 255, 255): transparent
//     colour K 1b1d2b           a character and its colour as rrggbb (pure white is reserved
//                               for the transparent character)
//     background .              optional: the character of every pixel outside the frames
//                               (default: the transparent character)
//     frame 11                  the frame's block follows: exactly cell-height lines of exactly
//                               cell-width characters, taken verbatim ('#' is a colour there)
//
// A stage source:
//
//     stage 512 224             the stage's width and height in pixels: (width div 16) columns
//                               and (height div 16) rows of cells
//     tile . -1                 a character and the cell value it stands for (-1 = empty)
//     name Crystal Run          optional: the stage's name for players, the rest of the line
//                               (its spaces at either end aside); at most 64 characters, no tab
//     start 40 208              optional, after "stage": where the hero starts, in stage pixels:
//                               his feet, the bottom centre of his 32 x 32 frame
//     goal 3000 160 16 48       optional, after "stage": the goal, a rectangle X Y W H or a point
//                               X Y, in stage pixels; touching it finishes a run
//     gem 120 160               optional, after "stage", any number in the map's order: a thing
//                               (player_stage.hpp) at a point X Y, its box's bottom centre: gem,
//                               target, checkpoint, or "walker X Y left|right"; "spikes X Y W H"
//                               a rectangle. Each lies wholly inside the stage; at most 1024
//     grid                      the rows follow: exactly one line per row, one character a cell
//
// The name, the start, the goal and the things mean what a Tiled map's property and objects of those names
// mean (host/stage_name.hpp, StageMarks), and must be what they must be there; a stage file
// (.dat) has no room for them.
//
// Every mistake raises SourceError naming the file and the line.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gfx/bitmap.hpp"
#include "game/player_stage.hpp"
#include "game/tile_map.hpp"

namespace kelvane {

class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& file, long line, const std::string& what)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
};

// Builds a sheet from its source text. `name` is the file's name, used in messages.
Bitmap ParseSheetText(std::string_view text, const std::string& name);

// A stage source's content: the stage (its size in pixels and its grid), the start and goal it
// marks, and its name, if any.
struct StageSource {
    MapData stage;
    StageMarks marks;
    std::optional<std::string> name;
};

// Builds a stage and its marks from its source text.
StageSource ParseStageSource(std::string_view text, const std::string& name);

// The legend of a stage source: character to cell value.
std::map<char, std::int32_t> ParseStageLegend(std::string_view text, const std::string& name);

// Writes a stage as source text. Characters for cell values come from `legend` where it has
// them; -1 gets '.' and other values get free characters in the order they first appear.
// The name, if any, becomes a "name" line before the stage's size, the marks "start" and "goal"
// lines and a line a thing before the grid. Raises std::runtime_error when the stage uses more distinct values than
// there are characters.
std::string StageToText(const MapData& stage, const std::map<char, std::int32_t>& legend, const StageMarks& marks = {},
                        const std::optional<std::string>& name = std::nullopt);

} // namespace kelvane
