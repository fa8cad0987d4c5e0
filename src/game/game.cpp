#include "game/game.hpp"

#include <algorithm>

namespace kelvane {

Game::Game(GameData data)
    : heroSheet_(std::move(data.heroSheet)), heroMask_(MakeMask(heroSheet_)), shotSheet_(std::move(data.shotSheet)),
      shotMask_(MakeMask(shotSheet_)), backBuffer_(kViewWidth, kViewHeight), tileSheet_(std::move(data.tileSheet)),
      map_(std::move(data.stage.map)), imageWidth_(data.stage.width), imageHeight_(data.stage.height),
      playerStage_(std::move(data.playerStage)) {
    if (playerStage_) {
        extentWidth_ = data.stage.width;
        extentHeight_ = data.stage.height;
    }
    StartRun();
    background_ = Background(map_, tileSheet_, imageWidth_, imageHeight_,
                             Camera{extentWidth_ - kViewWidth, extentHeight_ - kViewHeight});
}

void Game::StartRun() {
    player_ = Vantor();
    player_.Image = &heroSheet_;
    player_.Mask = &heroMask_;
    if (playerStage_ && playerStage_->start) {
        player_.SetPX(static_cast<float>(playerStage_->start->x - kHeroFrameSize / 2));
        player_.SetPY(static_cast<float>(playerStage_->start->y - kHeroFrameSize));
    }
    shots_.clear();
    runFrames_ = 0;
}

void Game::PlayerStageRules() {
    ++runFrames_;
    if (const std::optional<Rect>& goal = playerStage_->goal) {
        // A point goal counts as one pixel.
        const std::int64_t gx = goal->x, gy = goal->y, gw = std::max(goal->w, 1), gh = std::max(goal->h, 1);
        if (player_.X < gx + gw && gx < std::int64_t{player_.X} + kHeroFrameSize && player_.Y < gy + gh &&
            gy < std::int64_t{player_.Y} + kHeroFrameSize) {
            finishedRun_ = runFrames_;
            events_.Add({.kind = EventKind::Goal});
            if (!bestRun_ || runFrames_ < *bestRun_) bestRun_ = runFrames_;
            StartRun();
            return;
        }
    }
    if (player_.Y >= extentHeight_) { // fallen below the bottom edge
        events_.Add({.kind = EventKind::Restart, .cause = RestartCause::Fell});
        StartRun();
    }
}

void Game::Spawn(const ShotSpawn& spawn) {
    shots_.push_back(std::make_unique<VantBuster>(spawn.direction, spawn.x, spawn.y, shotSheet_, shotMask_));
}

void Game::Shoot() { Spawn(player_.Shoot()); }

void Game::Update(const Keys& keys) {
    // The camera follows the hero's position from before this frame's movement.
    camera_ = PlaceCamera(player_.X, player_.Y, extentWidth_, extentHeight_);
    finishedRun_.reset();
    events_.Clear();

    const bool wasInTheAir = player_.State == HeroState::Air;
    const std::optional<ShotSpawn> shot = player_.Update(keys, map_, extentWidth_, shots_.size());
    if (player_.Jumped) events_.Add({.kind = EventKind::Jump});
    if (player_.Slid) events_.Add({.kind = EventKind::Slide});
    if (wasInTheAir && player_.State != HeroState::Air) events_.Add({.kind = EventKind::Landing});
    if (shot) {
        Spawn(*shot);
        events_.Add({.kind = EventKind::Shot});
    }

    // Move and cull the shots, oldest first; a shot fired this frame moves before it is drawn.
    for (auto it = shots_.begin(); it != shots_.end();) {
        (*it)->Move();
        if ((*it)->IsOffScreen(camera_.CamX, camera_.CamY)) it = shots_.erase(it);
        else ++it;
    }

    player_.TickAnimation();
    if (playerStage_) PlayerStageRules();
}

void Game::Render() {
    background_.Draw(backBuffer_, camera_);
    for (const auto& shot : shots_) background_.Cover(shot->Draw(backBuffer_, camera_.CamX, camera_.CamY));
    background_.Cover(player_.Draw(backBuffer_, camera_.CamX, camera_.CamY));
}

} // namespace kelvane
