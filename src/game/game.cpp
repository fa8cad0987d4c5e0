#include "game/game.hpp"

namespace kelvane {

Game::Game(GameData data)
    : heroSheet_(std::move(data.heroSheet)), heroMask_(MakeMask(heroSheet_)), shotSheet_(std::move(data.shotSheet)),
      shotMask_(MakeMask(shotSheet_)), backBuffer_(kViewWidth, kViewHeight), tileSheet_(std::move(data.tileSheet)),
      map_(std::move(data.stage.map)) {
    player_.Image = &heroSheet_;
    player_.Mask = &heroMask_;
    Bitmap stageImage(data.stage.width, data.stage.height);
    RenderStage(stageImage, map_, tileSheet_);
    background_ = Background(std::move(stageImage), Camera{StageWidth - kViewWidth, StageHeight - kViewHeight});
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
        if ((*it)->IsOffScreen(camera_.CamX, camera_.CamY)) it = shots_.erase(it);
        else ++it;
    }

    player_.TickAnimation();
}

void Game::Render() {
    background_.Draw(backBuffer_, camera_);
    for (const auto& shot : shots_) background_.Cover(shot->Draw(backBuffer_, camera_.CamX, camera_.CamY));
    background_.Cover(player_.Draw(backBuffer_, camera_.CamX, camera_.CamY));
}

} // namespace kelvane
