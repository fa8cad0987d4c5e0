#pragma once
// One world of the game: the stage, the hero, his shots and the back buffer, and the frame step.
#include <cstdint>
#include <filesystem>

#include "bitmap.hpp"
#include "keys.hpp"
#include "shots.hpp"
#include "stage.hpp"
#include "tile_map.hpp"
#include "vantor.hpp"

namespace kelvane {

// The contents of the four data files, for a world built from memory.
struct GameData {
    Bitmap heroSheet;  // "vantor.bmp"
    Bitmap shotSheet;  // "buster.bmp"
    Bitmap tileSheet;  // "zorvel.bmp"
    MapData stage;     // "zorvel002.dat"
};

inline constexpr const char* kHeroSheetFile = "vantor.bmp";
inline constexpr const char* kShotSheetFile = "buster.bmp";
inline constexpr const char* kTileSheetFile = "zorvel.bmp";
inline constexpr const char* kMapFile = "zorvel002.dat";

class Game {
public:
    // Start-up: loads the four data files from assetDir (a directory path ending in its
    // separator, see MakeAssetDir). A missing or invalid file raises DataFileError naming it,
    // and nothing half-built is left.
    explicit Game(const std::filesystem::path& assetDir);
    // Start-up from data already in memory.
    explicit Game(GameData data);

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // One frame: camera and background, the hero update, the shots moved, culled and drawn,
    // then the hero drawn on top.
    void StepFrame(const Keys& keys);

    const Bitmap& BackBuffer() const noexcept { return backBuffer_; }
    const Bitmap& StageImage() const noexcept { return stageImage_; }
    const Bitmap& TileSheet() const noexcept { return tileSheet_; }
    const TileMap& Map() const noexcept { return map_; }
    const Vantor& Player() const noexcept { return player_; }
    Vantor& Player() noexcept { return player_; }
    const ShotList& Shots() const noexcept { return shots_; }
    ShotList& Shots() noexcept { return shots_; }
    // The camera of the last frame run (0, 0 before the first).
    const Camera& LastCamera() const noexcept { return camera_; }

    static constexpr std::int32_t StageWidth = 512;
    static constexpr std::int32_t StageHeight = 224;

private:
    void Finish();

    Vantor player_;
    Bitmap backBuffer_;
    Bitmap tileSheet_;
    Bitmap stageImage_;
    TileMap map_;
    ShotList shots_;
    Camera camera_;
};

} // namespace kelvane
