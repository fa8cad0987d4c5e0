#include "game.hpp"

#include "bmp.hpp"
#include "file_io.hpp"

namespace kelvane {

// Start-up order: the hero (his sheet, then the shot sheet, and both masks), the back buffer,
// the tile sheet, the stage image sized and the map filled from the map file, the pre-render.
Game::Game(const std::filesystem::path& assetDir)
    : player_(assetDir), backBuffer_(kViewWidth, kViewHeight),
      tileSheet_(LoadBmp(AssetPath(assetDir, kTileSheetFile))) {
    LoadMap(stageImage_, map_, assetDir, kMapFile);
    Finish();
}

Game::Game(GameData data)
    : player_(std::move(data.heroSheet), std::move(data.shotSheet)), backBuffer_(kViewWidth, kViewHeight),
      tileSheet_(std::move(data.tileSheet)), stageImage_(data.stage.width, data.stage.height),
      map_(std::move(data.stage.map)) {
    Finish();
}

void Game::Finish() {
    // The hero starts at (112, 50), in the air at rest.
    player_.Y = 50;
    player_.PY = 50.0f;
    player_.SetAnim(Air);
    RenderStage(stageImage_, map_, tileSheet_);
}

void Game::StepFrame(const Keys& keys) {
    // Camera from the hero's position before he moves, then the background.
    camera_ = PlaceCamera(player_.X, player_.Y, StageWidth, StageHeight);
    DrawBackground(backBuffer_, stageImage_, camera_);

    UpdateHero(player_, keys, map_, StageWidth, shots_);

    // Move and cull the shots, oldest first; a shot fired this frame moves before it is drawn.
    for (auto it = shots_.begin(); it != shots_.end();) {
        (*it)->Move();
        if ((*it)->IsOffScreen(camera_.CamX, camera_.CamY)) {
            it = shots_.erase(it);
            player_.ShotCount = player_.ShotCount - 1;
        } else {
            ++it;
        }
    }
    for (const auto& shot : shots_) shot->Draw(backBuffer_, camera_.CamX, camera_.CamY);

    player_.Draw(backBuffer_, camera_.CamX, camera_.CamY);
}

} // namespace kelvane
