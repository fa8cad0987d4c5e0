/*
 * Runs the world in two steps: Update changes the camera, hero and shots, and Render draws that
 * state into the back buffer. Shots from the fire key and from Shoot both go through Spawn, which
 * appends, so newer shots come later in the list. Render remembers its camera and sprite
 * rectangles so that the next picture can repair just those areas.
 */
#include "game.hpp"

namespace kelvane {

Game::Game(GameData data)
    : heroSheet_(std::move(data.heroSheet)), heroMask_(MakeMask(heroSheet_)), shotSheet_(std::move(data.shotSheet)),
      shotMask_(MakeMask(shotSheet_)), backBuffer_(kViewWidth, kViewHeight), tileSheet_(std::move(data.tileSheet)),
      stageImage_(data.stage.width, data.stage.height), map_(std::move(data.stage.map)) {
    player_.Image = &heroSheet_;
    player_.Mask = &heroMask_;
    RenderStage(stageImage_, map_, tileSheet_);
    stageBands_ = StageBands(stageImage_, StageWidth - kViewWidth, StageHeight - kViewHeight);
}

void Game::Spawn(const ShotSpawn& spawn) {
    shots_.push_back(std::make_unique<VantBuster>(spawn.direction, spawn.x, spawn.y, shotSheet_, shotMask_));
}

void Game::Shoot() { Spawn(player_.Shoot()); }

void Game::Update(const Keys& keys) {
    // The camera follows the hero's position from before this frame's movement.
    camera_ = PlaceCamera(player_.X, player_.Y, StageWidth, StageHeight);

    if (const std::optional<ShotSpawn> shot = player_.Update(keys, map_, StageWidth, shots_.size())) Spawn(*shot);

    // Move and cull the shots, oldest first; a shot fired this frame moves before it is drawn.
    for (auto it = shots_.begin(); it != shots_.end();) {
        (*it)->Move();
        // erase returns the following element, so the iterator is advanced only when the shot
        // stays.
        if ((*it)->IsOffScreen(camera_.CamX, camera_.CamY)) it = shots_.erase(it);
        else ++it;
    }

    player_.TickAnimation();
}

void Game::Render() {
    // An empty pictureCamera_ never equals a camera, so the first picture takes the full copy.
    if (pictureCamera_ == camera_) {
        for (const Rect& block : spriteBlocks_) DrawBackground(backBuffer_, stageImage_, stageBands_, camera_, block);
    } else {
        DrawBackground(backBuffer_, stageImage_, stageBands_, camera_, Rect{0, 0, kViewWidth, kViewHeight});
    }
    // The old rectangles can go only now, after the loop above has used them to restore the stage.
    spriteBlocks_.clear();
    for (const auto& shot : shots_) spriteBlocks_.push_back(shot->Draw(backBuffer_, camera_.CamX, camera_.CamY));
    spriteBlocks_.push_back(player_.Draw(backBuffer_, camera_.CamX, camera_.CamY));
    pictureCamera_ = camera_;
}

} // namespace kelvane
