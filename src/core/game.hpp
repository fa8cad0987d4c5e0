#pragma once
// One world of the game: the stage, the hero, his shots and the back buffer, and the frame step.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bitmap.hpp"
#include "data_files.hpp"
#include "keys.hpp"
#include "shots.hpp"
#include "stage.hpp"
#include "tile_map.hpp"
#include "vantor.hpp"

namespace kelvane {

class Game {
public:
    // Start-up from the data files' contents (see LoadGameData): the masks of both sheets, the
    // back buffer, the stage image sized by the map and pre-rendered, the hero at his start and
    // no shot.
    explicit Game(GameData data);

    Game(const Game&) = delete; // the hero and the shots point into the game's own sheets
    Game& operator=(const Game&) = delete;

    // One frame is Update, then Render.
    //
    // Update: the camera from the hero's position before he moves; the hero's update (input,
    // moves, collisions, shooting); each shot, oldest first, moved and removed once off the view;
    // the hero's animation one tick on.
    void Update(const Keys& keys);
    // Render: the stage under the camera over the whole back buffer, the shots oldest first, the
    // hero on top. It depends only on the state Update left, so frames that nobody looks at need
    // not be rendered.
    //
    // Under the same camera as the last picture the back buffer already holds the stage everywhere
    // except where that picture's sprites were, so only those blocks are copied back from the stage
    // image: the same pixels as a whole copy, for a fraction of the bytes.
    void Render();
    void StepFrame(const Keys& keys) {
        Update(keys);
        Render();
    }

    // The hero fires now, as the fire key would let him: the new shot is appended to the list.
    void Shoot();
    // How many of his shots are alive.
    std::size_t ShotCount() const noexcept { return shots_.size(); }

    const Bitmap& BackBuffer() const noexcept { return backBuffer_; }
    const Bitmap& StageImage() const noexcept { return stageImage_; }
    const Bitmap& TileSheet() const noexcept { return tileSheet_; }
    const Bitmap& ShotSheet() const noexcept { return shotSheet_; }
    const TileMap& Map() const noexcept { return map_; }
    // The hero.
    const Vantor& Player() const noexcept { return player_; }
    Vantor& Player() noexcept { return player_; }
    const ShotList& Shots() const noexcept { return shots_; }
    ShotList& Shots() noexcept { return shots_; }
    // The camera of the last frame updated (0, 0 before the first).
    const Camera& LastCamera() const noexcept { return camera_; }

    // The stage's extent for the camera and the hero's walking range, whatever the map file says.
    static constexpr std::int32_t StageWidth = 512;
    static constexpr std::int32_t StageHeight = 224;

private:
    void Spawn(const ShotSpawn& spawn);

    Bitmap heroSheet_;
    Bitmap heroMask_;
    Bitmap shotSheet_;
    Bitmap shotMask_;
    Bitmap backBuffer_;
    Bitmap tileSheet_;
    Bitmap stageImage_;
    StageBands stageBands_; // the stage image cut for the view's copy
    TileMap map_;
    Vantor player_;
    ShotList shots_;
    Camera camera_;
    // The last picture's camera (none before the first) and the blocks its sprites covered.
    std::optional<Camera> pictureCamera_;
    std::vector<Rect> spriteBlocks_;
};

} // namespace kelvane
