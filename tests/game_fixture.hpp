#pragma once
// Small worlds for tests: a stage written as text and plain generated sheets.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "replay_lib.hpp"

namespace kelvane {
// Readable test messages: states and facings by name.
inline const char* Name(HeroState s) {
    switch (s) {
    case HeroState::Stand: return "Stand";
    case HeroState::Air: return "Air";
    case HeroState::Walk: return "Walk";
    case HeroState::Slide: return "Slide";
    }
    return "state?";
}
inline void PrintTo(HeroState s, std::ostream* os) { *os << Name(s); }
inline void PrintTo(Facing f, std::ostream* os) { *os << (f == Facing::Right ? "Right" : "Left"); }
} // namespace kelvane

namespace kelvane::testing {

using enum HeroState;
using enum Facing;

// A colour that marks hero frame n in the generated sheet: each frame is a solid square in it.
inline Rgb FrameColour(int n) {
    return Rgb{static_cast<std::uint8_t>(20 + n * 7), static_cast<std::uint8_t>(200 - n * 5), 90};
}
inline constexpr Rgb kShotColour{250, 40, 200};

// Hero sheet 320x96 on white: frame n is an 8x8 square of FrameColour(n) at (12, 12) of its cell.
inline Bitmap HeroSheet() {
    Bitmap b(320, 96);
    b.fill(kWhite);
    for (int n = 0; n < 30; ++n) b.fill((n % 10) * 32 + 12, (n / 10) * 32 + 12, 8, 8, FrameColour(n));
    return b;
}

// Shot sheet 32x96 on white: the shot frame at (0, 64) has a square at columns 12..19, rows 16..21.
inline Bitmap ShotSheet() {
    Bitmap b(32, 96);
    b.fill(kWhite);
    b.fill(12, 64 + 16, 8, 6, kShotColour);
    return b;
}

// Tile sheet 256x32: tile n is a flat colour.
inline Bitmap TileSheet() {
    Bitmap b(256, 32);
    for (int n = 0; n < 32; ++n)
        b.fill((n % 16) * 16, (n / 16) * 16, 16, 16, Rgb{static_cast<std::uint8_t>(n * 8), 60, 60});
    return b;
}

// Rows of text, one character a 16x16 cell: '#' solid (tile 1), '.' empty. The stage is as wide
// and high as the text in cells.
inline MapData StageFromText(const std::vector<std::string>& rows) {
    MapData data;
    const int columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    data.width = columns * 16;
    data.height = static_cast<int>(rows.size()) * 16;
    data.map = TileMap(columns, static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < columns; ++c)
            data.map.at(c, r) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#' ? 1 : kEmptyCell;
    return data;
}

// The tile layer of a 16 x 14 Tiled map, as CSV: empty but for a floor of tile 1 (gid 2) on the
// bottom row.
inline std::string FloorGidsCsv() {
    std::string s;
    for (int k = 0; k < 16 * 14; ++k) {
        if (k > 0) s += ',';
        s += k >= 16 * 13 ? '2' : '0';
    }
    return s;
}

inline std::unique_ptr<Game> MakeGame(const std::vector<std::string>& rows,
                                      std::optional<StageMarks> playerStage = std::nullopt) {
    return std::make_unique<Game>(
        GameData{HeroSheet(), ShotSheet(), TileSheet(), StageFromText(rows), std::move(playerStage)});
}

// A hero on his own, with the generated sheet and its mask to draw from.
struct SheetedHero {
    SheetedHero() {
        hero.Image = &sheet;
        hero.Mask = &mask;
    }
    SheetedHero(const SheetedHero&) = delete;
    SheetedHero& operator=(const SheetedHero&) = delete;
    Bitmap sheet = HeroSheet();
    Bitmap mask = MakeMask(sheet);
    Vantor hero;
};

// 32 x 14 cells with a floor in row 12: a hero standing on it has Y = 160.
inline std::vector<std::string> FlatStage() {
    std::vector<std::string> rows(14, std::string(32, '.'));
    rows[12] = rows[13] = std::string(32, '#');
    return rows;
}
inline constexpr std::int32_t kFloorY = 160;

// Runs a movie (text) and returns the state after each frame through the callback.
inline void Play(Game& game, const std::string& movie,
                 const std::function<void(long long, const Game&)>& after = nullptr) {
    const Movie m = ParseMovieText(movie);
    RunMovie(game, m, m.frames, [&](std::uint64_t frame, const Game& g) {
        if (after) after(static_cast<long long>(frame), g);
    });
}

// Lets the hero fall from the start and land; returns once he has stood for a frame.
inline void Land(Game& game) {
    for (int i = 0; i < 200 && game.Player().State != Stand; ++i) game.StepFrame(Keys{});
}

// A hero held still in the air (at rest, no keys), his frame's top-left corner at (x, y), for one
// frame: nothing moves him, so the rules see him exactly there.
inline void HoldFor1Frame(Game& game, std::int32_t x, std::int32_t y) {
    Vantor& hero = game.Player();
    hero.State = HeroState::Air;
    hero.VSpeed = 0;
    hero.SetPX(static_cast<float>(x));
    hero.SetPY(static_cast<float>(y));
    game.StepFrame(Keys{});
}

} // namespace kelvane::testing
